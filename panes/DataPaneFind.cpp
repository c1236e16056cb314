// Find, replace, replace-and-find and replace-all on the pane's document.
#include "DataPane.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <HEData.h>
#include <InterfaceDefs.h>
#include <Journal.h>
#include <Message.h>

#include "ScrollGeometry.h"
#include "SyncScrollBar.h"

namespace {

struct SearchFields {
    const char* find = "";
    const char* replace = "";
    bool stringMode = false;
    bool wrap = false;
};

SearchFields ReadFields(BMessage* message) {
    SearchFields fields;
    message->FindString("find", &fields.find);
    message->FindString("replace", &fields.replace);
    message->FindBool("stringmode", &fields.stringMode);
    message->FindBool("wrap", &fields.wrap);
    return fields;
}

}  // namespace

void DataPane::FindHexAndSelect(int32 from, const char* pattern, bool stringMode, bool wrap) {
    int32 start, end;
    int32 status = stringMode ? document->FindString(from, pattern, wrap, &start, &end)
                              : document->FindHexString(from, pattern, wrap, &start, &end);
    if (status == 0) {
        Select(start, end);
        state.replaceState = MatchSelected;
        ScrollToSelection();
        EnableReplace();
    } else {
        beep();
        DisableReplace();
        state.replaceState = NoMatch;
    }
}

void DataPane::Find(BMessage* message) {
    SearchFields fields = ReadFields(message);
    int32 from;
    if (!state.hasSelection)
        from = state.caretIndex;
    else if (state.replaceState == ReplacementSelected)
        from = state.selectionStart + 1;  // finds an occurrence overlapping the replacement's tail
    else
        from = state.selectionEnd;
    FindHexAndSelect(from, fields.find, fields.stringMode, fields.wrap);
}

// Inserts the replacement at the caret; returns the number of bytes
// inserted (0 when memory ran out).
int32 DataPane::InsertReplacement(const char* replacement, bool stringMode) {
    int32 n = 0;
    if (!stringMode) {
        n = document->InsertHexString(state.caretIndex, replacement);
    } else {
        n = int32(strlen(replacement));
        if (n > 0 && document->Insert(state.caretIndex, reinterpret_cast<const unsigned char*>(replacement), n) != 0)
            n = 0;
    }
    if (n > 0 && Recording()) Recording()->Insert(state.caretIndex, document->data + state.caretIndex, n);
    return n;
}

void DataPane::Replace(BMessage* message) {
    SearchFields fields = ReadFields(message);
    ReplaceSelection(fields.replace, fields.stringMode);
}

// Only the occurrence a search has just selected may be replaced; once the
// selection is gone, a replacement would land at the bare caret. False, with
// a beep and nothing changed, when it may not or cannot be done.
bool DataPane::ReplaceSelection(const char* replacement, bool stringMode) {
    if (state.replaceState != MatchSelected || !state.hasSelection) {
        beep();
        return false;
    }
    size_t length = strlen(replacement);
    int64 n = stringMode ? int64(length) : HexTextByteCount(replacement, length);
    if (!HasRoomFor(state.selectionEnd - state.selectionStart, n)) {
        beep();
        return false;
    }
    EditStart before = StartEdit();
    if (!DeleteSelectionChecked() || InsertReplacement(replacement, stringMode) != n) {
        AbandonEdit(before);
        return false;
    }
    BytesChanged(state.caretIndex);
    Select(state.caretIndex, state.caretIndex + int32(n));
    state.replaceState = ReplacementSelected;
    return true;
}

void DataPane::ReplaceAndFind(BMessage* message) {
    SearchFields fields = ReadFields(message);
    if (ReplaceSelection(fields.replace, fields.stringMode))
        FindHexAndSelect(state.selectionEnd, fields.find, fields.stringMode, fields.wrap);
}

namespace {

// The scroll bar as the one-at-a-time loop would leave it, followed through
// its range changes and scrolls without touching the views. Done for every
// occurrence, so each step is done only when its inputs change: the range
// when the line count does (the value already lies within an unchanged
// maximum), the rows in view when the value moves.
class ScrollTrack {
public:
    ScrollTrack(const ScrollGeometry& g, const SyncScrollBar* bar) : geometry(g) {
        if (bar == nullptr) return;
        double minimum;
        value = bar->Value();
        bar->GetRange(&minimum, &maximum);
        proportion = bar->Proportion();
    }

    // What SetScrollBarParam does for a document of `length` bytes.
    void SetLength(int64 length) {
        int64 lines = length / kBytesPerLine;
        if (lines == lastLines) return;
        lastLines = lines;
        ScrollGeometry::Range range = geometry.RangeFor(length);
        maximum = range.maximum;
        if (range.scrolls) {
            proportion = range.proportion;
            proportionSet = true;
        }
        if (value > maximum) {
            value = maximum;
            viewKnown = false;
        }
    }

    // What ScrollToSelection does once the match [start, end) is selected.
    void ShowMatch(int64 start, int64 end) {
        if (!viewKnown) {
            geometry.RowsInView(value, &firstRow, &lastRow);
            viewKnown = true;
        }
        if (geometry.LineTop(start) >= firstRow && geometry.LineBottom(end) <= lastRow) return;
        double wanted = geometry.ThirdDown(start);
        value = wanted < 0 ? 0 : wanted > maximum ? maximum : wanted;
        viewKnown = false;
    }

    void ApplyTo(SyncScrollBar* bar) const {
        bar->SetRange(0, maximum);
        if (proportionSet) {
            bar->SetProportion(proportion);
            bar->SetSteps(geometry.LineStep(), geometry.PageStep());
        }
        bar->SetValue(value);
    }

private:
    const ScrollGeometry& geometry;
    double value = 0;
    double maximum = 0;
    double proportion = 0;
    bool proportionSet = false;
    int64 lastLines = -1;
    bool viewKnown = false;
    int64 firstRow = 0, lastRow = 0;
};

// The bytes a search text stands for: its UTF-8 bytes in string mode, the
// bytes its hexadecimal digits read as otherwise.
std::unique_ptr<unsigned char[]> TextBytes(const char* text, bool stringMode, int32* count) {
    size_t length = strlen(text);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[length + 1]);
    if (!bytes) return bytes;
    if (stringMode) {
        memcpy(bytes.get(), text, length);
        *count = int32(length);
    } else {
        HEData::HexStringToBin(bytes.get(), text, count);
    }
    return bytes;
}

// The start positions of the occurrences of a document, one bit each, walked
// forward and backward: the growing pass writes back to front and needs them
// in that order. An eighth of a byte per document byte, whatever the count.
class Occurrences {
public:
    // False when memory runs out (asked of the document's allocation seam
    // first, like the document's own blocks).
    bool Allocate(int64 positions) {
        size_t count = size_t(positions / 64 + 1);
        if (HEData::failAllocation != nullptr && HEData::failAllocation(int64(count * 8))) return false;
        // calloc: pages never marked cost nothing.
        words.reset(static_cast<uint64_t*>(calloc(count, sizeof(uint64_t))));
        size = positions;
        return words != nullptr;
    }
    void Mark(int64 p) { words[size_t(p / 64)] |= uint64_t(1) << (p % 64); }
    // The lowest marked position above p, or -1.
    int64 After(int64 p) const {
        for (int64 q = p + 1; q < size; q = (q / 64 + 1) * 64) {
            uint64_t w = words[size_t(q / 64)] >> (q % 64);
            if (w != 0) return q + __builtin_ctzll(w);
        }
        return -1;
    }
    // The highest marked position below p, or -1.
    int64 Before(int64 p) const {
        for (int64 q = p - 1; q >= 0; q = q / 64 * 64 - 1) {
            uint64_t w = words[size_t(q / 64)] << (63 - q % 64);
            if (w != 0) return q - __builtin_clzll(w);
        }
        return -1;
    }

private:
    struct Free {
        void operator()(uint64_t* p) const { free(p); }
    };
    std::unique_ptr<uint64_t[], Free> words;
    int64 size = 0;
};

}  // namespace

// What Replace All works from once it has made sure it can finish.
struct DataPane::ReplaceAllPlan {
    std::unique_ptr<unsigned char[]> find;         // the pattern's n bytes
    std::unique_ptr<unsigned char[]> replacement;  // the replacement's m bytes
    int32 n = 0, m = 0;
    int64 count = 0;          // occurrences, non-overlapping, from the start
    Occurrences occurrences;  // their positions, kept only for a growing result
};

// Every occurrence from the start of the document, each search starting
// after the replacement just inserted, so a replacement holding the pattern
// is not replaced again. The end state is that of doing one replacement at
// a time: caret at the start of the last replacement, nothing selected, a
// beep from the final failed search, and Undo restoring only the last
// replacement with its selection. The occurrences are counted and the room
// for the result is made first: a result past the document's limit, or one
// memory cannot hold, is refused with a beep before anything changes. The
// work is one pass over the document, then the last replacement done as a
// single Replace would do it.
void DataPane::ReplaceAll(BMessage* message) {
    SearchFields fields = ReadFields(message);
    ReplaceAllPlan plan;
    plan.find = TextBytes(fields.find, fields.stringMode, &plan.n);
    plan.replacement = TextBytes(fields.replace, fields.stringMode, &plan.m);
    if (!plan.find || !plan.replacement || !PlanReplaceAll(&plan)) {
        beep();
        return;
    }
    FindHexAndSelect(0, fields.find, fields.stringMode, false);
    // The journal keeps the command, not its steps: one record however many
    // occurrences, replayed the same way (an abandoned last step is the
    // Undo it ends in).
    bool replacing = state.replaceState == MatchSelected;
    int64 resultLength = int64(document->length) + plan.count * (plan.m - plan.n);
    journalPaused = true;
    if (state.replaceState == MatchSelected && plan.count > 1) ApplyMatchesBeforeLast(plan);
    // The last occurrence: room for it is made already.
    while (state.replaceState == MatchSelected) {
        EditStart before = StartEdit();
        int32 m = 0;
        if (!DeleteSelectionChecked() || (m = InsertReplacement(fields.replace, fields.stringMode)) != plan.m) {
            journalPaused = false;
            if (Recording()) Recording()->ReplaceAll(fields.stringMode, fields.find, fields.replace, resultLength);
            replacing = false;
            AbandonEdit(before);
            break;
        }
        BytesChanged(state.caretIndex);
        int32 next = state.caretIndex + m;
        state.replaceState = ReplacementSelected;
        FindHexAndSelect(next, fields.find, fields.stringMode, false);
    }
    journalPaused = false;
    if (replacing && Recording()) Recording()->ReplaceAll(fields.stringMode, fields.find, fields.replace, resultLength);
    DisableReplace();
}

// Counts the occurrences and makes sure the result can be held: within the
// length limit, both blocks grown to take it, and for a growing result the
// occurrences' positions kept. False when it cannot be done; the document's
// bytes and the pane are unchanged either way.
bool DataPane::PlanReplaceAll(ReplaceAllPlan* plan) {
    int32 n = plan->n;
    int64 growth = int64(plan->m) - n;
    int32 length = document->length;
    // Past this many a growing result would pass the limit: counting stops
    // there, so a refusal costs no more than the scan up to it.
    int64 limit = growth > 0 ? (HEData::kMaxLength - int64(length)) / growth + 1 : INT64_MAX;
    if (growth <= 0 || n == 1) {
        // A one-byte pattern is counted at memory speed, so a refusal costs
        // little even when every byte is an occurrence.
        plan->count = document->CountBytes(plan->find.get(), n, limit);
        if (plan->count == 0) return true;  // the search beeps
        if (int64(length) + plan->count * growth > HEData::kMaxLength) return false;
        if (growth <= 0) return KeepSnapshotOfChanges(*plan);
    }
    // A growing result writes back to front: the positions are kept, found
    // in the same pass that counts them where the count is not known yet.
    if (!plan->occurrences.Allocate(length)) return false;
    plan->count = 0;
    int32 at, end;
    for (int32 from = 0; plan->count < limit && document->FindBytes(from, plan->find.get(), n, false, &at, &end) == 0;
         from = end) {
        plan->occurrences.Mark(at);
        plan->count++;
    }
    if (plan->count == 0) return true;
    // Capacity only: the growing pass and the last replacement then need no
    // memory, so nothing can fail half done.
    return int64(length) + plan->count * growth <= HEData::kMaxLength &&
           document->Reserve(int32(plan->count * growth)) == 0 && KeepSnapshotOfChanges(*plan);
}

// The one pass rewrites bytes in place without saving them for Undo: no
// Undo returns to that state, as the loop's last replacement takes the
// checkpoint Undo returns to. Only the deletion that ends a shrinking pass
// must still save the tail it removes; that is done here, before anything
// is written, so that nothing after the first write can fail.
bool DataPane::KeepSnapshotOfChanges(const ReplaceAllPlan& plan) {
    int64 growth = int64(plan.m) - plan.n;
    if (growth >= 0) return true;
    return document->SaveFrom(int32(document->length + (plan.count - 1) * growth)) == 0;
}

// With the first occurrence selected, replaces all occurrences but the last
// in one pass over the document, O(document size), and leaves the pane
// exactly as the one-at-a-time loop leaves it when the last occurrence has
// just been found: that one selected as a match, the caret at the start of
// the replacement before it, the scroll position where the loop's scrolls
// would have put it. The loop then does the last replacement itself, which
// takes the checkpoint Undo returns to. Needs the room PlanReplaceAll made.
void DataPane::ApplyMatchesBeforeLast(const ReplaceAllPlan& plan) {
    int32 length = document->length;
    int32 first = state.selectionStart;
    int32 n = plan.n, m = plan.m;
    const unsigned char* find = plan.find.get();
    const unsigned char* bytes = plan.replacement.get();
    int32 growth = m - n;

    ScrollGeometry geometry(metrics->lineHeight, Bounds());
    ScrollTrack track(geometry, scrollBar);
    // What the loop does to the scroll bar from deleting occurrence j
    // (counted from 0) to finding the next one at original position next.
    auto followStep = [&](int64 j, int64 next) {
        int64 before = int64(length) + j * growth;  // length before replacement j
        track.SetLength(before - n);
        track.SetLength(before - n + m);
        int64 found = next + (j + 1) * growth;
        track.ShowMatch(found, found + n);
    };

    int64 replaced = plan.count - 1;  // occurrences replaced here, in order
    int64 previous = first;           // original position of the last one replaced here
    int64 last = first;               // original position of the last occurrence, left to the loop
    if (growth <= 0) {
        // In place, front to back: the write position never passes the read
        // position, so each search reads only bytes not yet rewritten.
        unsigned char* data = document->data;
        auto nextAfter = [&](int32 from) {
            int32 at, end;
            return document->FindBytes(from, find, n, false, &at, &end) == 0 ? at : -1;
        };
        int32 write = first, read = first;
        int32 current = first;
        int64 j = 0;
        for (int32 next = nextAfter(first + n); next >= 0; next = nextAfter(current + n)) {
            if (write != read) memmove(data + write, data + read, size_t(current - read));
            write += current - read;
            memcpy(data + write, bytes, size_t(m));
            write += m;
            read = current + n;
            followStep(j++, next);
            previous = current;
            current = next;
        }
        last = current;
        if (write != read) memmove(data + write, data + read, size_t(length - read));
        int32 newLength = write + (length - read);
        document->Delete(newLength, length - newLength);
    } else {
        // Growing: the document grows at its end into the room made, then
        // the bytes spread back to front. Original bytes [p + n, end) after
        // occurrence j at p follow replacement j, moved up by the growth of
        // the j + 1 replacements before them.
        const Occurrences& at = plan.occurrences;
        document->OpenGap(length, int32(replaced * growth));
        unsigned char* data = document->data;
        last = at.Before(length);
        int64 end = length;
        int64 p = last;
        for (int64 j = replaced - 1; j >= 0; j--) {
            p = at.Before(p);
            int64 from = p + n;
            memmove(data + from + (j + 1) * growth, data + from, size_t(end - from));
            memcpy(data + p + j * growth, bytes, size_t(m));
            end = p;
        }
        int64 j = 0;
        previous = first;
        for (int64 q = at.After(first); q >= 0; q = at.After(q)) {
            followStep(j++, q);
            if (q != last) previous = q;
        }
    }

    if (scrollBar != nullptr) track.ApplyTo(scrollBar);

    // The pane as the loop leaves it on finding the last occurrence; the
    // screen is repainted from the first change down.
    int32 lastStart = int32(last + replaced * growth);
    state.caretIndex = state.anchorIndex = int32(previous + (replaced - 1) * growth);
    state.selectionStart = lastStart;
    state.selectionEnd = lastStart + n;
    IndexToRegion(&state.selectionRegion, lastStart, lastStart + n);
    state.hasSelection = true;
    state.caretShown = false;
    state.replaceState = MatchSelected;
    BytesChanged(first);
}
