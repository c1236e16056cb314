/*
 * Edits one line of UTF-8 text held in a string, with offsets counted in bytes and kept on
 * character boundaries. Edits alter the string, collapse the selection to a caret and end in
 * Changed(), which scrolls, redraws and calls the TextChanged() hook; mere caret moves go through
 * SetSelection(), which does not call it. The selection runs from selStart to selEnd, and anchor
 * is the end that stays put while the other is extended. Drawing and hit testing both measure
 * prefixes of the string and shift them by scrollX, which ScrollToCaret() keeps current.
 */
#include <TextView.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include <AppDefs.h>
#include <Clipboard.h>
#include <Message.h>
#include <Utf8.h>
#include <Window.h>

#include "ControlLook.h"

namespace {

using platform::utf8_is_continuation;

// With "aéb" (bytes 61 C3 A9 62), starting at 1 steps to 2, skips the continuation byte there and
// returns 3. At or past the end the result is the size, so callers need no check of their own.
int32 next_char(const std::string& s, int32 at) {
    if (at >= int32(s.size())) return int32(s.size());
    ++at;
    while (at < int32(s.size()) && utf8_is_continuation(s[size_t(at)]))
        ++at;
    return at;
}

// The reverse of next_char: in "aéb" it goes from 3 over the continuation byte at 2 to 1.
int32 previous_char(const std::string& s, int32 at) {
    if (at <= 0) return 0;
    --at;
    while (at > 0 && utf8_is_continuation(s[size_t(at)]))
        --at;
    return at;
}

// The largest character boundary of s at or below at.
int32 boundary_at_most(const std::string& s, int32 at) {
    at = std::clamp(at, 0, int32(s.size()));
    // The end of the string counts as a boundary and is accepted without looking at a byte there.
    while (at > 0 && at < int32(s.size()) && utf8_is_continuation(s[size_t(at)]))
        --at;
    return at;
}

// The length of the longest prefix of text, cut at a character boundary,
// that fits in room bytes.
size_t fitting_prefix(const std::string& text, int32 room) {
    // Room can be negative when the text already exceeds the limit. This test must come first, as
    // the cast below would turn a negative value into a huge size.
    if (room <= 0) return 0;
    if (size_t(room) >= text.size()) return text.size();
    return size_t(boundary_at_most(text, room));
}

// Bytes from 0x80 up count as word characters, so a byte-by-byte scan for a word never stops
// inside a multibyte character. The cast matters because isalnum() is undefined for negative
// values.
bool is_word_char(char c) { return std::isalnum(uint8(c)) || uint8(c) >= 0x80 || c == '_'; }

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect rect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_PULSE_NEEDED | B_FRAME_EVENTS), textRect(rect) {}

BTextView::~BTextView() = default;

// ---- Text ----

void BTextView::SetText(const char* newText) { SetText(newText, newText ? int32(std::strlen(newText)) : 0); }

void BTextView::SetText(const char* newText, int32 length) {
    // The new text is copied before the old is replaced, so newText may point into the current
    // text, as Text() does. The caller must provide at least length readable bytes.
    std::string next = newText && length > 0 ? std::string(newText, size_t(length)) : std::string();
    next.resize(fitting_prefix(next, maxBytes));
    text = std::move(next);
    anchor = selStart = selEnd = int32(text.size());
    Changed();
}

const char* BTextView::Text() const { return text.c_str(); }

int32 BTextView::TextLength() const { return int32(text.size()); }

void BTextView::GetText(int32 offset, int32 length, char* buffer) const {
    if (buffer == nullptr) return;
    buffer[0] = 0;
    if (offset < 0 || length <= 0 || offset >= TextLength()) return;
    // The buffer needs room for length + 1 bytes. Offset 3 and length 10 on a text of 5 bytes copy
    // 2 bytes and put the terminator at index 2. The cut is by bytes, so it can split a character.
    const int32 n = std::min(length, TextLength() - offset);
    std::memcpy(buffer, text.data() + offset, size_t(n));
    buffer[n] = 0;
}

void BTextView::Insert(const char* inserted) {
    if (inserted == nullptr || *inserted == 0) return;
    std::string piece(inserted);
    piece.resize(fitting_prefix(piece, maxBytes - TextLength()));
    if (piece.empty()) return;
    // Insertion happens at selStart and keeps any selected text, which then follows the new piece;
    // ReplaceSelection() is the one that overwrites it.
    text.insert(size_t(selStart), piece);
    anchor = selStart = selEnd = selStart + int32(piece.size());
    Changed();
}

void BTextView::Delete(int32 startOffset, int32 endOffset) {
    startOffset = boundary_at_most(text, startOffset);
    endOffset = boundary_at_most(text, endOffset);
    // An empty or reversed range changes nothing and does not call TextChanged(). Both ends were
    // moved down to boundaries first, so a range within one character becomes empty.
    if (endOffset <= startOffset) return;
    text.erase(size_t(startOffset), size_t(endOffset - startOffset));
    anchor = selStart = selEnd = startOffset;
    Changed();
}

void BTextView::Select(int32 startOffset, int32 endOffset) {
    startOffset = boundary_at_most(text, startOffset);
    endOffset = boundary_at_most(text, endOffset);
    // The ends may come in either order; after the swap the anchor is the lower one and the caret
    // the upper.
    if (endOffset < startOffset) std::swap(startOffset, endOffset);
    SetSelection(startOffset, endOffset);
}

void BTextView::SelectAll() { SetSelection(0, TextLength()); }

void BTextView::GetSelection(int32* start, int32* end) const {
    if (start) *start = selStart;
    if (end) *end = selEnd;
}

void BTextView::AllowChar(uint32 c) {
    // Low code points have a bit each in the bitset; those beyond its size are kept in a list.
    if (c < disallowed.size())
        disallowed.reset(c);
    else
        disallowedWide.erase(std::remove(disallowedWide.begin(), disallowedWide.end(), c), disallowedWide.end());
}

void BTextView::DisallowChar(uint32 c) {
    if (c < disallowed.size())
        disallowed.set(c);
    else if (std::find(disallowedWide.begin(), disallowedWide.end(), c) == disallowedWide.end())
        disallowedWide.push_back(c);
}

void BTextView::SetMaxBytes(int32 max) {
    // A negative limit means no limit. Text that already fits is left alone, without a call to
    // TextChanged().
    maxBytes = max < 0 ? INT32_MAX : max;
    if (TextLength() <= maxBytes) return;
    text.resize(fitting_prefix(text, maxBytes));
    anchor = selStart = selEnd = std::min(selStart, TextLength());
    Changed();
}

int32 BTextView::MaxBytes() const { return maxBytes; }

void BTextView::MakeEditable(bool on) {
    editable = on;
    Invalidate();
}

bool BTextView::IsEditable() const { return editable; }

void BTextView::SetWordWrap(bool wrap) { wordWrap = wrap; }

void BTextView::SetTextRect(BRect rect) {
    textRect = rect;
    ScrollToCaret();
    Invalidate();
}

BRect BTextView::TextRect() const { return textRect; }

// ---- Clipboard ----

void BTextView::Copy(BClipboard* clipboard) const {
    // An empty selection leaves the clipboard's present content in place instead of clearing it.
    if (clipboard == nullptr || selEnd <= selStart) return;
    if (!clipboard->Lock()) return;
    clipboard->Clear();
    clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text.data() + selStart, selEnd - selStart);
    clipboard->Commit();
    clipboard->Unlock();
}

void BTextView::Cut(BClipboard* clipboard) {
    Copy(clipboard);
    // In a read-only view Cut acts as Copy.
    if (editable && selEnd > selStart) ReplaceSelection(std::string());
}

void BTextView::Paste(BClipboard* clipboard) {
    if (clipboard == nullptr || !editable) return;
    std::string pasted;
    if (!clipboard->Lock()) return;
    const void* data = nullptr;
    ssize_t size = 0;
    // The data found still belongs to the clipboard's message, so it is copied into pasted before
    // the lock is released.
    if (clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK && size > 0)
        pasted.assign(static_cast<const char*>(data), size_t(size));
    clipboard->Unlock();
    // Pasted text is not filtered by the allowed characters, only cut to
    // the byte limit at a character boundary.
    pasted.resize(fitting_prefix(pasted, maxBytes - (TextLength() - (selEnd - selStart))));
    if (!pasted.empty() || selEnd > selStart) ReplaceSelection(pasted);
}

// ---- Editing ----

void BTextView::ReplaceSelection(const std::string& piece) {
    // An empty piece just deletes the selection. The byte limit is not checked here; callers cut
    // the piece beforehand.
    text.replace(size_t(selStart), size_t(selEnd - selStart), piece);
    anchor = selStart = selEnd = selStart + int32(piece.size());
    Changed();
}

bool BTextView::AcceptsTyped(const char* c, int32 n) const {
    // For "é" the bytes C3 A9 decode to 0xE9. It is refused if 0xE9 is disallowed, and also if its
    // lead byte 0xC3 is.
    const uint32 cp = platform::utf8_decode(c, size_t(n)).code;
    if (cp < disallowed.size() ? disallowed.test(cp)
                               : std::find(disallowedWide.begin(), disallowedWide.end(), cp) != disallowedWide.end())
        return false;
    // A character beyond ASCII is refused too when its lead byte is: so a
    // field limited to some ASCII characters refuses every other character.
    return cp < 0x80 || !disallowed.test(uint8(c[0]));
}

void BTextView::TypeText(const char* bytes, int32 numBytes) {
    std::string accepted;
    for (int32 at = 0; at < numBytes;) {
        const int32 len = platform::utf8_decode(bytes + at, size_t(numBytes - at)).length;
        // Each character is judged by itself, so a refused one is dropped while the rest of the
        // input is kept. Control bytes below 0x20 are never inserted.
        if (uint8(bytes[at]) >= 0x20 && AcceptsTyped(bytes + at, len)) accepted.append(bytes + at, size_t(len));
        at += len;
    }
    // When nothing was accepted the selection must survive; replacing it with an empty string
    // would delete it.
    if (accepted.empty()) return;
    // A character that does not fit in the byte limit is refused whole.
    const int32 room = maxBytes - (TextLength() - (selEnd - selStart));
    accepted.resize(fitting_prefix(accepted, room));
    if (accepted.empty()) return;
    ReplaceSelection(accepted);
}

// The caret is the end opposite the anchor: after dragging from 5 back to 2, anchor is 5 and
// selStart is 2, so the caret is at 2. With an empty selection both ends are the same.
int32 BTextView::CaretOffset() const { return anchor == selStart ? selEnd : selStart; }

void BTextView::SetSelection(int32 newAnchor, int32 caret) {
    // Takes the ends in any order but does not check them: callers pass character boundaries
    // within the text.
    anchor = newAnchor;
    selStart = std::min(newAnchor, caret);
    selEnd = std::max(newAnchor, caret);
    // Restarting with the caret shown keeps it visible right after a move, whatever the blink
    // phase was.
    caretOn = true;
    ScrollToCaret();
    Invalidate();
}

void BTextView::MoveCaret(int32 caret, bool extend) {
    if (extend)
        SetSelection(anchor, caret);
    else
        SetSelection(caret, caret);
}

void BTextView::Changed() {
    caretOn = true;
    ScrollToCaret();
    Invalidate();
    // The hook runs last, so an override sees the new text, selection and scroll position.
    TextChanged();
}

void BTextView::TextChanged() {}

uint32 BTextView::CurrentModifiers() const {
    int32 mods = 0;
    // The message being handled carries the modifiers from when the event happened; the live state
    // may have changed since, so it is only the fallback.
    if (Window() && Window()->CurrentMessage() && Window()->CurrentMessage()->FindInt32("modifiers", &mods) == B_OK)
        return uint32(mods);
    return modifiers();
}

void BTextView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes <= 0) return;
    const bool shift = (CurrentModifiers() & B_SHIFT_KEY) != 0;
    const int32 caret = CaretOffset();
    if (numBytes == 1) {
        switch (uint8(bytes[0])) {
        case B_LEFT_ARROW:
            // Without Shift, an arrow first collapses a selection instead of moving: with 2 to 5
            // selected, Left puts the caret at 2 and Right at 5. With Shift, the caret end moves
            // and the anchor stays.
            MoveCaret(selStart != selEnd && !shift ? selStart : previous_char(text, caret), shift);
            return;
        case B_RIGHT_ARROW:
            MoveCaret(selStart != selEnd && !shift ? selEnd : next_char(text, caret), shift);
            return;
        case B_HOME:
            MoveCaret(0, shift);
            return;
        case B_END:
            MoveCaret(TextLength(), shift);
            return;
        case B_BACKSPACE:
            if (!editable) return;
            // A selection is deleted as a whole. With a bare caret one full character goes: after
            // "aé", Backspace removes both bytes of "é".
            if (selEnd > selStart)
                ReplaceSelection(std::string());
            else if (caret > 0)
                Delete(previous_char(text, caret), caret);
            return;
        case B_DELETE:
            if (!editable) return;
            if (selEnd > selStart)
                ReplaceSelection(std::string());
            else if (caret < TextLength())
                Delete(caret, next_char(text, caret));
            return;
        default:
            break;
        }
        if (uint8(bytes[0]) < 0x20) {
            // Enter, Tab, Escape and other keys are not text: the parent may want them.
            BView::KeyDown(bytes, numBytes);
            return;
        }
    }
    // In a read-only view printable keys end here; they are not passed to the parent.
    if (editable) TypeText(bytes, numBytes);
}

void BTextView::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_CUT:
        Cut(be_clipboard);
        break;
    case B_COPY:
        Copy(be_clipboard);
        break;
    case B_PASTE:
        Paste(be_clipboard);
        break;
    case B_SELECT_ALL:
        SelectAll();
        break;
    default:
        BView::MessageReceived(message);
        break;
    }
}

// ---- Mouse ----

int32 BTextView::OffsetAt(BPoint where) const {
    // Converts from view coordinates to a distance from the start of the text, undoing the
    // sideways scroll.
    const float x = where.x - textRect.left + scrollX;
    if (x <= 0) return 0;
    float before = 0;
    for (int32 at = 0; at < TextLength();) {
        const int32 next = next_char(text, at);
        // Measuring the whole prefix, as CaretRect() and Draw() do, makes a click land where the
        // caret will be drawn.
        const float after = StringWidth(text.c_str(), next);
        // A character's midpoint decides the side: for one spanning 10 to 18, x = 13 gives the
        // offset before it, while x = 15 moves on to the next.
        if (x < (before + after) / 2) return at;
        before = after;
        at = next;
    }
    return TextLength();
}

void BTextView::MouseDown(BPoint where) {
    // This must precede the code below, because MakeFocus() clears tracking and may change the
    // selection.
    if (!IsFocus()) MakeFocus(true);
    const int32 at = OffsetAt(where);
    int32 clicks = 1;
    if (Window() && Window()->CurrentMessage()) Window()->CurrentMessage()->FindInt32("clicks", &clicks);
    if (clicks >= 3) {
        SelectAll();
    } else if (clicks == 2) {
        int32 start = at, end = at;
        // The word grows both ways from the click: in "foo bar", offset 5 gives 4 to 7. With no
        // word character on either side the selection stays empty.
        while (start > 0 && is_word_char(text[size_t(start - 1)]))
            --start;
        while (end < TextLength() && is_word_char(text[size_t(end)]))
            ++end;
        SetSelection(start, end);
    } else {
        MoveCaret(at, (CurrentModifiers() & B_SHIFT_KEY) != 0);
        // Only a single click starts a drag. After a double or triple click, tracking would let
        // the next small movement replace the selected word or line.
        tracking = true;
    }
}

void BTextView::MouseMoved(BPoint where, uint32 /*transit*/, const BMessage* /*dragMessage*/) {
    // The anchor set by the press stays fixed, so dragging back past it selects the other way.
    if (tracking) SetSelection(anchor, OffsetAt(where));
}

void BTextView::MouseUp(BPoint /*where*/) { tracking = false; }

// ---- Focus, caret, drawing ----

void BTextView::MakeFocus(bool focus) {
    // The window may already have moved the focus on when it tells the
    // previous view: redraw whatever the state was.
    const bool was = IsFocus();
    BView::MakeFocus(focus);
    caretOn = true;
    // Arriving by Tab selects the whole text, ready to be typed over.
    if (!was && IsFocus() && Window() && Window()->CurrentMessage() && Window()->CurrentMessage()->what == B_KEY_DOWN)
        SelectAll();
    // A change of focus also ends a drag, so later mouse moves do not alter the selection.
    tracking = false;
    Invalidate();
    if (Parent()) Parent()->Invalidate();  // a text control draws the focus mark
}

void BTextView::WindowActivated(bool /*active*/) {
    caretOn = true;
    Invalidate();
}

void BTextView::Pulse() {
    // Blinks only when Draw() could show the caret: focused, editable, nothing selected and in an
    // active window.
    if (!IsFocus() || !editable || selStart != selEnd || Window() == nullptr || !Window()->IsActive()) return;
    caretOn = !caretOn;
    Invalidate(CaretRect());
}

BRect BTextView::CaretRect() const {
    // Rounding down gives the caret a whole coordinate, and the rectangle one column, which is all
    // Pulse() has to redraw.
    const float x = std::floor(textRect.left - scrollX + StringWidth(text.c_str(), CaretOffset()));
    return BRect(x, textRect.top, x, textRect.top + LineHeight() - 1);
}

float BTextView::LineHeight() const {
    font_height fh;
    GetFontHeight(&fh);
    return std::ceil(fh.ascent) + std::ceil(fh.descent);
}

void BTextView::ScrollToCaret() {
    // One line: scroll sideways so that the caret stays inside the text rectangle.
    const float width = textRect.Width();
    const float caretX = StringWidth(text.c_str(), CaretOffset());
    // With a width of 100 and the caret at 130, scrollX becomes 30 and the caret sits at the right
    // edge.
    if (caretX - scrollX > width) scrollX = std::ceil(caretX - width);
    if (caretX < scrollX) scrollX = std::floor(caretX);
    const float total = StringWidth(text.c_str());
    // After a deletion, pulls the text back to the right so no gap stays at its end. With width
    // 100, scrollX 30 and a total of 90, the 60 left would not fill the width, so scrollX returns
    // to 0.
    if (scrollX > 0 && total - scrollX < width) scrollX = std::max(0.0f, std::ceil(total - width));
}

void BTextView::Draw(BRect /*updateRect*/) {
    const rgb_color saved = HighColor();
    font_height fh;
    GetFontHeight(&fh);
    const float baseline = textRect.top + std::ceil(fh.ascent);
    const float x0 = textRect.left - scrollX;
    const bool showFocus = IsFocus() && Window() && Window()->IsActive();

    if (showFocus && selEnd > selStart) {
        const float a = std::floor(x0 + StringWidth(text.c_str(), selStart));
        // The right edge of a filled rectangle is inclusive, hence the -1: a selection spanning 10
        // to 30 fills 10 to 29.
        const float b = std::floor(x0 + StringWidth(text.c_str(), selEnd)) - 1;
        SetHighColor(look::kSelection);
        FillRect(BRect(a, textRect.top, b, textRect.top + LineHeight() - 1));
    }
    SetHighColor(textColor);
    DrawString(text.c_str(), BPoint(x0, baseline));

    // Text scrolled sideways stays inside the text rectangle.
    const BRect b = Bounds();
    // The side margins are painted over the drawn text, so they must come after DrawString().
    // Using the view color makes them match the background when a text control changes it.
    SetHighColor(ViewColor());
    if (textRect.left > b.left) FillRect(BRect(b.left, b.top, textRect.left - 1, b.bottom));
    if (textRect.right < b.right) FillRect(BRect(textRect.right + 1, b.top, b.right, b.bottom));

    if (showFocus && editable && caretOn && selStart == selEnd) {
        SetHighColor(textColor);
        const BRect caret = CaretRect();
        StrokeLine(caret.LeftTop(), caret.LeftBottom());
    }
    SetHighColor(saved);
}

void BTextView::FrameResized(float /*newWidth*/, float /*newHeight*/) {
    ScrollToCaret();
    Invalidate();
}

void BTextView::SetFont(const BFont* font, uint32 mask) {
    BView::SetFont(font, mask);
    // A new font changes the width of every prefix, so the old scrollX no longer fits the caret.
    ScrollToCaret();
    Invalidate();
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mask, const rgb_color* color) {
    // Either part may be null to leave it unchanged; mask matters only with a font. The color
    // applies to the whole text.
    if (font) SetFont(font, mask);
    if (color) {
        textColor = *color;
        Invalidate();
    }
}
