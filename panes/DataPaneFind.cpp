// Find, replace, replace-and-find and replace-all on the pane's document.
#include "DataPane.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <HEData.h>
#include <InterfaceDefs.h>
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

SearchFields ReadFields(BMessage* message)
{
    SearchFields fields;
    message->FindString("find", &fields.find);
    message->FindString("replace", &fields.replace);
    message->FindBool("stringmode", &fields.stringMode);
    message->FindBool("wrap", &fields.wrap);
    return fields;
}

}  // namespace

void DataPane::FindHexAndSelect(int32 from, const char* pattern, bool stringMode, bool wrap)
{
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

void DataPane::Find(BMessage* message)
{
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
int32 DataPane::InsertReplacement(const char* replacement, bool stringMode)
{
    if (!stringMode)
        return document->InsertHexString(state.caretIndex, replacement);
    int32 n = int32(strlen(replacement));
    if (n == 0)
        return 0;
    return document->Insert(state.caretIndex, reinterpret_cast<const unsigned char*>(replacement), n) == 0
               ? n : 0;
}

void DataPane::Replace(BMessage* message)
{
    // Only the occurrence a search has just selected may be replaced; once
    // the selection is gone, a replacement would land at the bare caret.
    if (state.replaceState != MatchSelected || !state.hasSelection) {
        beep();
        return;
    }
    SearchFields fields = ReadFields(message);
    DeleteSelection();
    int32 n = InsertReplacement(fields.replace, fields.stringMode);
    BytesChanged(state.caretIndex);
    Select(state.caretIndex, state.caretIndex + n);
    state.replaceState = ReplacementSelected;
}

void DataPane::ReplaceAndFind(BMessage* message)
{
    if (state.replaceState != MatchSelected || !state.hasSelection) {
        beep();
        return;
    }
    Replace(message);
    SearchFields fields = ReadFields(message);
    FindHexAndSelect(state.selectionEnd, fields.find, fields.stringMode, fields.wrap);
}

// Every occurrence from the start of the document, each search starting
// after the replacement just inserted, so a replacement holding the pattern
// is not replaced again. The end state is that of doing one replacement at
// a time: caret at the start of the last replacement, nothing selected, a
// beep from the final failed search, and Undo restoring only the last
// replacement with its selection.
void DataPane::ReplaceAll(BMessage* message)
{
    SearchFields fields = ReadFields(message);
    FindHexAndSelect(0, fields.find, fields.stringMode, false);
    if (state.replaceState == MatchSelected)
        ApplyMatchesBeforeLast(fields.find, fields.replace, fields.stringMode);
    while (state.replaceState == MatchSelected) {
        DeleteSelection();
        int32 m = InsertReplacement(fields.replace, fields.stringMode);
        BytesChanged(state.caretIndex);
        int32 next = state.caretIndex + m;
        state.replaceState = ReplacementSelected;
        FindHexAndSelect(next, fields.find, fields.stringMode, false);
    }
    DisableReplace();
}

namespace {

// The scroll bar as the one-at-a-time loop would leave it, followed through
// its range changes and scrolls without touching the views. Done for every
// occurrence, so each step is done only when its inputs change: the range
// when the line count does (the value already lies within an unchanged
// maximum), the rows in view when the value moves.
class ScrollTrack {
public:
    ScrollTrack(const ScrollGeometry& g, const SyncScrollBar* bar) : geometry(g)
    {
        if (bar == nullptr)
            return;
        double minimum;
        value = bar->Value();
        bar->GetRange(&minimum, &maximum);
        proportion = bar->Proportion();
    }

    // What SetScrollBarParam does for a document of `length` bytes.
    void SetLength(int64 length)
    {
        int64 lines = length / kBytesPerLine;
        if (lines == lastLines)
            return;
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
    void ShowMatch(int64 start, int64 end)
    {
        if (!viewKnown) {
            geometry.RowsInView(value, &firstRow, &lastRow);
            viewKnown = true;
        }
        if (geometry.LineTop(start) >= firstRow && geometry.LineBottom(end) <= lastRow)
            return;
        double wanted = geometry.ThirdDown(start);
        value = wanted < 0 ? 0 : wanted > maximum ? maximum : wanted;
        viewKnown = false;
    }

    void ApplyTo(SyncScrollBar* bar) const
    {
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
std::unique_ptr<unsigned char[]> TextBytes(const char* text, bool stringMode, int32* count)
{
    size_t length = strlen(text);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[length + 1]);
    if (!bytes)
        return bytes;
    if (stringMode) {
        memcpy(bytes.get(), text, length);
        *count = int32(length);
    } else {
        HEData::HexStringToBin(bytes.get(), text, count);
    }
    return bytes;
}

}  // namespace

// With the first occurrence selected, replaces all occurrences but the last
// in one pass over the document, O(document size), and leaves the pane
// exactly as the one-at-a-time loop leaves it when the last occurrence has
// just been found: that one selected as a match, the caret at the start of
// the replacement before it, the scroll position where the loop's scrolls
// would have put it. The loop then does the last replacement itself, which
// takes the checkpoint Undo returns to. Returns false, with nothing changed,
// when memory runs out; the loop then does all the work.
bool DataPane::ApplyMatchesBeforeLast(const char* pattern, const char* replacement, bool stringMode)
{
    int32 length = document->length;
    int32 first = state.selectionStart;
    int32 n, m;
    std::unique_ptr<unsigned char[]> find = TextBytes(pattern, stringMode, &n);
    std::unique_ptr<unsigned char[]> bytes = TextBytes(replacement, stringMode, &m);
    if (!find || !bytes || n != state.selectionEnd - state.selectionStart)
        return false;
    auto nextAfter = [&](int32 from) {
        int32 at, end;
        return document->FindBytes(from, find.get(), n, false, &at, &end) == 0 ? at : -1;
    };
    int32 second = nextAfter(first + n);
    if (second < 0)
        return true;  // one occurrence: the loop's single step is the whole job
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

    // Bytes are rewritten in place below without saving them for Undo: no
    // Undo returns to this state, as the loop's last replacement takes the
    // checkpoint Undo returns to. Only the deletion that ends a shrinking
    // pass must still save the tail it removes; that is done first, so that
    // nothing after the first write can fail.
    if (growth < 0) {
        int64 count = 1;
        for (int32 p = second; p >= 0; p = nextAfter(p + n))
            count++;
        if (document->SaveFrom(int32(length + (count - 1) * growth)) != 0)
            return false;
    }

    int32 replaced = 0;  // occurrences replaced here, in order
    int32 previous = 0;  // original position of the last one replaced here
    int32 last = 0;      // original position of the last occurrence, left to the loop
    if (growth <= 0) {
        // In place, front to back: the write position never passes the read
        // position, so each search reads only bytes not yet rewritten.
        unsigned char* data = document->data;
        int32 write = first;
        int32 read = first;
        int32 current = first;
        int32 next = second;
        while (next >= 0) {
            if (write != read)
                memmove(data + write, data + read, size_t(current - read));
            write += current - read;
            memcpy(data + write, bytes.get(), size_t(m));
            write += m;
            read = current + n;
            followStep(replaced, next);
            replaced++;
            previous = current;
            current = next;
            next = nextAfter(current + n);
        }
        last = current;
        if (write != read)
            memmove(data + write, data + read, size_t(length - read));
        int32 newLength = write + (length - read);
        document->Delete(newLength, length - newLength);
    } else {
        // Growing: find every occurrence first, let the document grow at its
        // end, then spread the bytes back to front into the room made.
        std::vector<int32> at;
        at.push_back(first);
        for (int32 p = second; p >= 0; p = nextAfter(p + n))
            at.push_back(p);
        int64 count = int64(at.size());
        int64 extra = (count - 1) * growth;
        if (int64(length) + extra + growth >= INT32_MAX)
            return false;
        // Room for one replacement more, given back at once, so that the
        // loop's last replacement finds it free instead of growing the
        // document (both blocks copied) a second time.
        std::unique_ptr<unsigned char[]> room(new (std::nothrow) unsigned char[size_t(extra + growth)]());
        if (!room || document->Insert(length, room.get(), int32(extra + growth)) != 0)
            return false;
        document->Delete(int32(length + extra), growth);
        unsigned char* data = document->data;
        // Original bytes [at[j] + n, end) follow replacement j, moved up by
        // the growth of the j + 1 replacements before them.
        int64 end = length;
        for (int64 j = count - 2; j >= 0; j--) {
            int64 from = at[size_t(j)] + n;
            memmove(data + from + (j + 1) * growth, data + from, size_t(end - from));
            memcpy(data + at[size_t(j)] + j * growth, bytes.get(), size_t(m));
            end = at[size_t(j)];
        }
        for (int64 j = 0; j + 1 < count; j++)
            followStep(j, at[size_t(j + 1)]);
        replaced = int32(count - 1);
        previous = at[size_t(count - 2)];
        last = at[size_t(count - 1)];
    }

    if (scrollBar != nullptr)
        track.ApplyTo(scrollBar);

    // The pane as the loop leaves it on finding the last occurrence; the
    // screen is repainted from the first change down.
    int32 lastStart = last + replaced * growth;
    state.caretIndex = state.anchorIndex = previous + (replaced - 1) * growth;
    state.selectionStart = lastStart;
    state.selectionEnd = lastStart + n;
    IndexToRegion(&state.selectionRegion, lastStart, lastStart + n);
    state.hasSelection = true;
    state.caretShown = false;
    state.replaceState = MatchSelected;
    BytesChanged(first);
    return true;
}
