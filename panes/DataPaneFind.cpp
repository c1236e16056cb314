// Find, replace, replace-and-find and replace-all on the pane's document.
#include "DataPane.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <Document.h>
#include <HEData.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include "LongTask.h"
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

void DataPane::FindHexAndSelect(int64 from, const char* pattern, bool stringMode, bool wrap) {
    int64 start = 0, end = 0;
    int32 status = stringMode ? document->FindString(from, pattern, wrap, &start, &end)
                              : document->FindHexString(from, pattern, wrap, &start, &end);
    ShowSearchResult(status, start, end);
}

// The end of the search step: the match selected and in view, or a beep.
void DataPane::ShowSearchResult(int32 status, int64 start, int64 end) {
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
    int64 from;
    if (!state.hasSelection)
        from = state.caretIndex;
    else if (state.replaceState == ReplacementSelected)
        from = state.selectionStart + 1;  // finds an occurrence overlapping the replacement's tail
    else
        from = state.selectionEnd;
    FindAndSelect(from, fields.find, fields.stringMode, fields.wrap);
}

// Inserts the replacement at the caret; returns the number of bytes
// inserted (0 when memory ran out).
int64 DataPane::InsertReplacement(const char* replacement, bool stringMode) {
    if (!stringMode) return document->InsertHexString(state.caretIndex, replacement);
    int64 n = int64(strlen(replacement));
    if (n == 0) return 0;
    return document->Insert(state.caretIndex, reinterpret_cast<const unsigned char*>(replacement), n) == 0 ? n : 0;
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
    Select(state.caretIndex, state.caretIndex + n);
    state.replaceState = ReplacementSelected;
    return true;
}

void DataPane::ReplaceAndFind(BMessage* message) {
    SearchFields fields = ReadFields(message);
    if (ReplaceSelection(fields.replace, fields.stringMode))
        FindAndSelect(state.selectionEnd, fields.find, fields.stringMode, fields.wrap);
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

}  // namespace

// What Replace All works from once it has made sure it can finish.
struct DataPane::ReplaceAllPlan {
    std::string findText, replaceText;  // as the command gave them
    bool stringMode = false;
    std::unique_ptr<unsigned char[]> find;         // the pattern's n bytes
    std::unique_ptr<unsigned char[]> replacement;  // the replacement's m bytes
    int32 n = 0, m = 0;
    int64 count = 0;  // occurrences, non-overlapping, from the start
    Store::Replacement Bytes() const { return {find.get(), n, replacement.get(), m}; }
};

// Every occurrence from the start of the document, each search starting
// after the replacement just inserted, so a replacement holding the pattern
// is not replaced again. The end state is that of doing one replacement at
// a time: caret at the start of the last replacement, nothing selected, a
// beep from the final failed search, and Undo restoring only the last
// replacement with its selection. The occurrences are counted and the room
// for the result is made first: a result past the document's limit, or one
// memory cannot hold, is refused with a beep before anything changes. The
// work is one pass of the document's store, then the last replacement done
// as a single Replace would do it.
void DataPane::ReplaceAll(BMessage* message) {
    SearchFields fields = ReadFields(message);
    auto plan = std::make_shared<ReplaceAllPlan>();
    plan->findText = fields.find;
    plan->replaceText = fields.replace;
    plan->stringMode = fields.stringMode;
    plan->find = TextBytes(fields.find, fields.stringMode, &plan->n);
    plan->replacement = TextBytes(fields.replace, fields.stringMode, &plan->m);
    if (!plan->find || !plan->replacement) {
        beep();
        return;
    }
    // Past this many a growing result would pass the limit: counting stops
    // there, so a refusal costs no more than the scan up to it.
    int64 growth = int64(plan->m) - plan->n;
    int64 limit = growth > 0 ? (document->MaxLength() - document->Length()) / growth + 1 : INT64_MAX;
    if (plan->n <= 0 || plan->n > document->Length()) {
        ReplaceAllScanned(*plan);
        return;
    }
    // The scan reads the whole document: on the worker when that takes
    // long. Stopped, it has changed nothing.
    if (RunsLong(document->Length())) {
        struct Outcome {
            int status = -1;
            bool stopped = true;
        };
        auto outcome = std::make_shared<Outcome>();
        Document* doc = document;
        longTask->Start(
            "Replacing", document->Length(), true,
            [plan, outcome, doc, limit](TaskProgress& progress) {
                if (progress.ShouldStop()) return;
                outcome->status = doc->ScanReplaceAll(plan->Bytes(), limit, &plan->count,
                                                      [&progress](int64 at) { return progress.Advance(at); });
                outcome->stopped = progress.ShouldStop();
            },
            [this, plan, outcome, limit] {
                if (outcome->stopped) return;
                if (outcome->status != 0 || !MakeRoomForReplaceAll(plan.get(), limit)) {
                    beep();
                    return;
                }
                FillReplaceAll(plan);
            });
        return;
    }
    if (document->PrepareReplaceAll(plan->Bytes(), limit, &plan->count) != 0 ||
        !document->HasRoomFor(0, plan->count * growth)) {
        beep();
        return;
    }
    ReplaceAllScanned(*plan);
}

// The result written on the worker where the store can (into memory nothing
// shows yet), so that the window's thread only puts it in place. Stopped,
// the room made is let go and nothing is replaced.
void DataPane::FillReplaceAll(std::shared_ptr<ReplaceAllPlan> plan) {
    if (plan->count < 2) {
        ReplaceAllScanned(*plan);
        return;
    }
    auto stopped = std::make_shared<bool>(true);
    Document* doc = document;
    longTask->Start(
        "Replacing", document->Length(), true,
        [plan, stopped, doc](TaskProgress& progress) {
            if (progress.ShouldStop()) return;
            int status =
                doc->FillReplaceAll(plan->Bytes(), plan->count, [&progress](int64 at) { return progress.Advance(at); });
            *stopped = status != 0 || progress.ShouldStop();
        },
        [this, plan, stopped] {
            if (*stopped) {
                document->CancelReplaceAll();
                return;
            }
            ReplaceAllScanned(*plan);
        });
}

// The room the scan asked for, on the window's thread. False when there is
// none; nothing has changed then.
bool DataPane::MakeRoomForReplaceAll(ReplaceAllPlan* plan, int64 limit) {
    int64 growth = int64(plan->m) - plan->n;
    return document->MakeRoomForReplaceAll(plan->Bytes(), limit, &plan->count) == 0 &&
           document->HasRoomFor(0, plan->count * growth);
}

// Replace All once the room is made: the store's pass, then the last
// occurrence replaced as Replace would.
void DataPane::ReplaceAllScanned(ReplaceAllPlan& plan) {
    const char* find = plan.findText.c_str();
    const char* replace = plan.replaceText.c_str();
    bool stringMode = plan.stringMode;
    FindHexAndSelect(0, find, stringMode, false);
    if (state.replaceState == MatchSelected && plan.count > 1) ApplyMatchesBeforeLast(plan);
    // The last occurrence: room for it is made already.
    while (state.replaceState == MatchSelected) {
        EditStart before = StartEdit();
        int64 m = 0;
        if (!DeleteSelectionChecked() || (m = InsertReplacement(replace, stringMode)) != plan.m) {
            AbandonEdit(before);
            break;
        }
        BytesChanged(state.caretIndex);
        int64 next = state.caretIndex + m;
        state.replaceState = ReplacementSelected;
        FindHexAndSelect(next, find, stringMode, false);
    }
    DisableReplace();
}

// With the first occurrence selected, replaces all occurrences but the last
// in one pass of the store, and leaves the pane exactly as the
// one-at-a-time loop leaves it when the last occurrence has just been
// found: that one selected as a match, the caret at the start of the
// replacement before it, the scroll position where the loop's scrolls
// would have put it. The loop then does the last replacement itself, which
// takes the checkpoint Undo returns to. Needs the room the store prepared.
void DataPane::ApplyMatchesBeforeLast(const ReplaceAllPlan& plan) {
    int64 length = document->Length();
    int64 first = state.selectionStart;
    int32 n = plan.n, m = plan.m;
    int64 growth = int64(m) - n;

    ScrollGeometry geometry(metrics->lineHeight, Bounds());
    ScrollTrack track(geometry, scrollBar);
    // What the loop does to the scroll bar from deleting occurrence j
    // (counted from 0) to finding the next one at original position next.
    auto followStep = [&](int64 j, int64 next) {
        int64 before = length + j * growth;  // length before replacement j
        track.SetLength(before - n);
        track.SetLength(before - n + m);
        int64 found = next + (j + 1) * growth;
        track.ShowMatch(found, found + n);
    };

    int64 replaced = plan.count - 1;  // occurrences replaced here, in order
    int64 previous = first;           // original position of the last one replaced here
    int64 last = first;               // original position of the last occurrence, left to the loop
    int64 seen = 0;
    document->ReplaceAllButLast(plan.Bytes(), plan.count, [&](int64 at) {
        if (seen > 0) {
            followStep(seen - 1, at);
            previous = last;
        }
        last = at;
        seen++;
    });

    if (scrollBar != nullptr) track.ApplyTo(scrollBar);

    // The pane as the loop leaves it on finding the last occurrence; the
    // screen is repainted from the first change down.
    int64 lastStart = last + replaced * growth;
    state.caretIndex = state.anchorIndex = previous + (replaced - 1) * growth;
    state.selectionStart = lastStart;
    state.selectionEnd = lastStart + n;
    IndexToRegion(&state.selectionRegion, lastStart, lastStart + n);
    state.hasSelection = true;
    state.caretShown = false;
    state.replaceState = MatchSelected;
    BytesChanged(first);
}
