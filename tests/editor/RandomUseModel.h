// What one document window should hold after each input of the random-use
// test: the bytes, the caret and selection, the half-typed digit, the undo
// checkpoint, the replace permission, the clipboard and the beeps. It follows
// the editing rules as the user sees them, over a std::string, with no
// drawing and no geometry: mouse input arrives already resolved to the caret
// positions under the pointer.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "PaneState.h"

namespace randomuse {

// PaneState without what only the screen needs (the caret's blink, the
// region, which is checked against the range separately).
struct Caret {
    bool hasSelection = false;
    int64 caretIndex = 0;
    int64 anchorIndex = 0;
    bool caretAtLineEnd = false;
    int64 selectionStart = 0;
    int64 selectionEnd = 0;
    int32 replaceState = NoMatch;
    bool operator==(const Caret&) const = default;
};

// A mouse position as the pane resolves it: the caret position nearest to
// the point, whether that is the end of the point's line, and the byte whose
// cell holds the point.
struct Hit {
    int32 nearest;
    bool lineEnd;
    int32 under;
};

inline bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The bytes hexadecimal text reads as: its digits in pairs, an odd count
// completed with a leading 0, everything else skipped.
inline std::string HexBytes(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (IsHexDigit(c)) digits.push_back(c);
    if (digits.size() % 2 == 1) digits.insert(digits.begin(), '0');
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(char(value(digits[i]) * 16 + value(digits[i + 1])));
    return bytes;
}

struct Model {
    std::string bytes;
    int32 spacing = 2;
    Caret s;
    Caret checkpoint;
    std::string checkpointBytes;
    char pendingDigit = 0;
    bool replaceEnabled = false;
    bool modified = false;
    bool undoEnabled = false;
    std::string clipboard;
    int32 beeps = 0;  // counted up by the rules; the test compares and resets

    explicit Model(std::string initial = {}) : bytes(initial), checkpointBytes(std::move(initial)) {}

    int32 L() const { return int32(bytes.size()); }

    // The hex text form of bytes [start, end): two digits a byte, a space
    // after each byte that closes a group counted from the document's start.
    std::string HexText(int32 start, int32 end) const {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        for (int32 p = start; p < end; p++) {
            unsigned char b = static_cast<unsigned char>(bytes[size_t(p)]);
            text.push_back(digits[b >> 4]);
            text.push_back(digits[b & 15]);
            if (p % spacing == spacing - 1) text.push_back(' ');
        }
        return text;
    }

    std::string StatusText() const {
        char text[80];
        int32 n = s.selectionEnd - s.selectionStart;
        unsigned first = unsigned(s.selectionStart), last = unsigned(s.selectionEnd - 1);
        if (!s.hasSelection) return "Selection: None";
        if (n == 1)
            std::snprintf(text, sizeof text, "Selection: 1 byte at %08X", first);
        else if (n < 10)
            std::snprintf(text, sizeof text, "Selection: %d bytes from %08X to %08X", int(n), first, last);
        else
            std::snprintf(text, sizeof text, "Selection: %d (0x%X) bytes from %08X to %08X", int(n), unsigned(n), first,
                          last);
        return text;
    }

    // --- Selection and caret ---------------------------------------------

    void Unselect() {
        if (!s.hasSelection) return;
        s.hasSelection = false;
        replaceEnabled = false;
    }

    void Select(int32 start, int32 end) {
        start = std::clamp(start, 0, L());
        end = std::clamp(end, 0, L());
        if (start == end) {
            s.selectionStart = s.selectionEnd = s.caretIndex = end;
            Unselect();
            return;
        }
        if (start > end) std::swap(start, end);
        s.selectionStart = start;
        s.selectionEnd = end;
        s.hasSelection = true;
        s.replaceState = NoMatch;
        pendingDigit = 0;
        replaceEnabled = false;
    }

    // arrowStep: one press of an arrow key, which may first move a caret on a
    // line boundary between the end of one line and the start of the next.
    void MoveCaret(int32 delta, bool lineEndAware, bool arrowStep) {
        int32 c = s.caretIndex;
        delta = std::clamp(delta, -c, L() - c);
        bool& atEnd = s.caretAtLineEnd;
        if (!lineEndAware) {
            s.caretIndex = c + delta;
        } else if (arrowStep && c % 16 == 0 && !atEnd && delta == -1) {
            atEnd = true;
        } else if (arrowStep && c > 0 && c % 16 == 0 && atEnd && delta == 1) {
            // Index 0 has no line-end position, whatever the flag says.
            atEnd = false;
        } else if (c % 16 == 15 && delta == 1) {
            atEnd = true;
            s.caretIndex = c + 1;
        } else {
            if (c % 16 == 0 && atEnd && delta == -1) atEnd = false;
            s.caretIndex = c + delta;
        }
        if (s.caretIndex == 0 || s.caretIndex % 16 != 0) atEnd = false;
    }

    void ArrowKey(int32 delta, bool extend) {
        pendingDigit = 0;
        replaceEnabled = false;
        if (extend) {
            MoveCaret(delta, false, false);
            Select(s.anchorIndex, s.caretIndex);
            return;
        }
        if (!s.hasSelection) {
            MoveCaret(delta, true, true);
        } else {
            int32 target = delta < 0 ? s.selectionStart : s.selectionEnd;
            MoveCaret(target - s.caretIndex, true, false);
            Unselect();
        }
        s.anchorIndex = s.caretIndex;
    }

    void GotoEnd(bool bottom) {
        Unselect();
        pendingDigit = 0;
        MoveCaret((bottom ? L() : 0) - s.caretIndex, true, false);
        s.anchorIndex = s.caretIndex;
    }

    void SelectToEnd(bool bottom) { ArrowKey((bottom ? L() : 0) - s.caretIndex, true); }

    void SelectAll() {
        Select(0, L());
        s.anchorIndex = s.selectionStart;
        s.caretIndex = s.selectionEnd;
    }

    // A press, the positions tracked while the button is down (the press
    // point first) and the release.
    void Mouse(const std::vector<Hit>& track, int32 clicks, bool shift) {
        pendingDigit = 0;
        int32 anchor = track.front().nearest;
        if (shift) {
            if (!s.hasSelection) {
                Select(s.caretIndex, anchor);
                anchor = s.caretIndex;
            } else if (anchor < s.selectionStart) {
                Select(anchor, s.selectionEnd);
                anchor = s.selectionEnd;
            } else {
                Select(s.selectionStart, anchor);
                anchor = s.selectionStart;
            }
        } else {
            Unselect();
        }
        bool lineEnd = false;
        for (const Hit& hit : track) {
            lineEnd = hit.lineEnd;
            Select(anchor, hit.nearest);
        }
        if (s.hasSelection) {
            s.caretIndex = s.selectionEnd;
            s.anchorIndex = s.selectionStart;
        } else if (clicks == 2) {
            Select(track.front().under, track.front().under + 1);
        } else {
            s.caretAtLineEnd = lineEnd;
            s.caretIndex = s.anchorIndex = anchor;
        }
    }

    void SetSpacing(int32 newSpacing) {
        spacing = newSpacing;
        if (s.hasSelection) Select(s.selectionStart, s.selectionEnd);
    }

    // --- Editing and undo --------------------------------------------------

    void MakeBackup() {
        checkpointBytes = bytes;
        checkpoint = s;
        undoEnabled = false;
    }

    void ChangeTail() {
        pendingDigit = 0;
        replaceEnabled = false;
        undoEnabled = true;
        modified = true;
    }

    void Erase(int32 start, int32 end) {
        start = std::max(start, 0);
        end = std::min(end, L());
        if (start >= end) return;
        bytes.erase(size_t(start), size_t(end - start));
        ChangeTail();
    }

    void DeleteSelection() {
        MakeBackup();
        if (!s.hasSelection) return;
        s.anchorIndex = s.caretIndex = s.selectionStart;
        Unselect();
        Erase(s.selectionStart, s.selectionEnd);
    }

    // One key byte that is neither an arrow, Backspace nor Delete.
    void TypeKey(char c) {
        if (!IsHexDigit(c)) {
            beeps++;
            return;
        }
        if (s.hasSelection) DeleteSelection();
        std::string text;
        if (pendingDigit != 0) {
            text = {pendingDigit, c};
            MoveCaret(-1, false, false);
            if (s.caretIndex < L()) Erase(s.caretIndex, s.caretIndex + 1);
            pendingDigit = 0;
        } else {
            text = {c, '0'};
            pendingDigit = c;
        }
        bytes.insert(size_t(s.caretIndex), HexBytes(text));
        MoveCaret(1, false, false);
        s.anchorIndex = s.caretIndex;
        undoEnabled = true;
        replaceEnabled = false;
        modified = true;
    }

    void Backspace() {
        if (s.hasSelection) {
            DeleteSelection();
        } else if (s.caretIndex > 0) {
            MoveCaret(-1, false, false);
            s.anchorIndex = s.caretIndex;
            Erase(s.caretIndex, s.caretIndex + 1);
        }
    }

    void DeleteKey() {
        if (s.hasSelection)
            DeleteSelection();
        else if (s.caretIndex < L())
            Erase(s.caretIndex, s.caretIndex + 1);
    }

    // Undo is an edit: whatever was found is no longer a match to replace.
    void Undo() {
        s = checkpoint;
        bytes = checkpointBytes;
        if (s.hasSelection) Select(s.selectionStart, s.selectionEnd);
        replaceEnabled = false;
        pendingDigit = 0;
        undoEnabled = false;
        modified = true;
    }

    void Copy() {
        if (s.hasSelection) clipboard = HexText(s.selectionStart, s.selectionEnd);
    }

    void Paste() {
        MakeBackup();
        if (s.hasSelection) DeleteSelection();
        std::string pasted = HexBytes(clipboard);
        bytes.insert(size_t(s.caretIndex), pasted);
        MoveCaret(int32(pasted.size()), true, false);
        s.anchorIndex = s.caretIndex;
        replaceEnabled = false;
        modified = true;
        pendingDigit = 0;
        undoEnabled = true;
    }

    // After the file was read again: caret at 0, nothing selected, and a
    // checkpoint on the new contents.
    void Revert(const std::string& file) {
        bytes = file;
        pendingDigit = 0;
        Select(0, 0);
        s.anchorIndex = 0;
        MakeBackup();
        modified = false;
    }

    // --- Find and replace ----------------------------------------------------

    // The lowest occurrence at or after `from`; with wrap, failing that, the
    // lowest before it. A pattern of no bytes is never found.
    int32 Search(int32 from, const std::string& pattern, bool wrap) const {
        int32 n = int32(pattern.size());
        if (n == 0 || n > L() || (!wrap && n > L() - from)) return -1;
        for (int32 p = from; p <= L() - n; p++)
            if (bytes.compare(size_t(p), size_t(n), pattern) == 0) return p;
        if (!wrap) return -1;
        for (int32 p = 0; p < from && p <= L() - n; p++)
            if (bytes.compare(size_t(p), size_t(n), pattern) == 0) return p;
        return -1;
    }

    void FindAndSelect(int32 from, const std::string& pattern, bool wrap) {
        int32 at = Search(from, pattern, wrap);
        if (at >= 0) {
            Select(at, at + int32(pattern.size()));
            s.replaceState = MatchSelected;
            replaceEnabled = true;
        } else {
            beeps++;
            replaceEnabled = false;
            s.replaceState = NoMatch;
        }
    }

    void Find(const std::string& pattern, bool wrap) {
        int32 from = !s.hasSelection                         ? s.caretIndex
                     : s.replaceState == ReplacementSelected ? s.selectionStart + 1
                                                             : s.selectionEnd;
        FindAndSelect(from, pattern, wrap);
    }

    // False (with a beep) when the selection is not a match just found.
    bool Replace(const std::string& replacement) {
        if (s.replaceState != MatchSelected || !s.hasSelection) {
            beeps++;
            return false;
        }
        DeleteSelection();
        bytes.insert(size_t(s.caretIndex), replacement);
        Select(s.caretIndex, s.caretIndex + int32(replacement.size()));
        s.replaceState = ReplacementSelected;
        replaceEnabled = false;
        modified = true;
        return true;
    }

    void ReplaceAndFind(const std::string& pattern, const std::string& replacement, bool wrap) {
        if (Replace(replacement)) FindAndSelect(s.selectionEnd, pattern, wrap);
    }

    void ReplaceAll(const std::string& pattern, const std::string& replacement) {
        FindAndSelect(0, pattern, false);
        while (s.replaceState == MatchSelected) {
            DeleteSelection();
            bytes.insert(size_t(s.caretIndex), replacement);
            int32 next = s.caretIndex + int32(replacement.size());
            s.replaceState = ReplacementSelected;
            FindAndSelect(next, pattern, false);
            modified = true;
        }
        replaceEnabled = false;
    }
};

}  // namespace randomuse
