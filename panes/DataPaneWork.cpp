// The pane's commands whose work grows with the document, run on the
// window's worker when it is large: the search of Find, the copy of a large
// selection, the reading of a large paste's text. The worker only reads the document (the window holds back
// whatever would change it meanwhile); the result is applied on the
// window's thread, and a stopped command changes nothing.
#include "DataPane.h"

#include <memory>
#include <new>
#include <string>

#include <Clipboard.h>
#include <Document.h>
#include <HexText.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include "LongTask.h"

namespace {

// Below this many bytes the work ends in milliseconds and runs in place.
constexpr int64 kLongWorkBytes = 1 << 20;

// A copy formats this many bytes between progress reports.
constexpr int64 kCopyStep = 1 << 20;

}  // namespace

bool DataPane::RunsLong(int64 bytes) const { return longTask != nullptr && bytes >= kLongWorkBytes; }

void DataPane::FindAndSelect(int64 from, const char* pattern, bool stringMode, bool wrap) {
    int64 span = wrap ? document->Length() : document->Length() - from;
    if (!RunsLong(span)) {
        FindHexAndSelect(from, pattern, stringMode, wrap);
        return;
    }
    struct Outcome {
        bool stopped = true;
        int32 status = -1;
        int64 start = 0, end = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    std::string text = pattern;
    const Document* data = document;
    // Searched a piece at a time, so that Escape acts within a piece's time
    // however large the document.
    longTask->Start(
        "Finding", span, true,
        [outcome, text, data, from, stringMode, wrap](TaskProgress& progress) {
            if (progress.ShouldStop()) return;
            Outcome& o = *outcome;
            auto searched = [&progress](int64 done) { return progress.Advance(done); };
            o.status = stringMode ? data->FindString(from, text.c_str(), wrap, &o.start, &o.end, searched)
                                  : data->FindHexString(from, text.c_str(), wrap, &o.start, &o.end, searched);
            o.stopped = progress.ShouldStop();
        },
        [this, outcome] {
            if (!outcome->stopped) ShowSearchResult(outcome->status, outcome->start, outcome->end);
        });
}

// The text is made on the worker, a piece at a time, into the buffer the
// clipboard then holds as it is; the clipboard is written only once it is
// whole, so a stopped copy leaves the clipboard as it was.
void DataPane::CopyThen(std::function<void()> copied) {
    int64 start = state.selectionStart;
    int64 n = state.hasSelection ? state.selectionEnd - state.selectionStart : 0;
    // A text larger than the memory free is refused at once, as one memory
    // cannot hold is: a beep, and Cut deletes nothing.
    if (n > 0 && !Document::MemoryFor(document->HexStringSize(start, n))) {
        beep();
        return;
    }
    if (!RunsLong(n) || be_clipboard == nullptr || longTask->Running()) {
        if (Copy() && copied) copied();
        return;
    }
    struct Outcome {
        bool stopped = true;
        status_t status = B_OK;             // of the clipboard's writing
        std::shared_ptr<std::string> text;  // worker only
    };
    auto outcome = std::make_shared<Outcome>();
    const Document* data = document;
    longTask->Start(
        "Copying", n, true,
        [outcome, data, start, n](TaskProgress& progress) {
            // Room reserved at once, then grown and filled a piece at a
            // time: each piece is zeroed just before it is written, while in
            // the cache, and a stop comes within a piece.
            size_t size = size_t(data->HexStringSize(start, n));
            try {
                outcome->text = std::make_shared<std::string>();
                outcome->text->reserve(size);
            } catch (const std::bad_alloc&) {
                outcome->text.reset();
                outcome->stopped = false;
                outcome->status = B_NO_MEMORY;
                return;
            }
            std::string& text = *outcome->text;
            for (int64 done = 0; done < n;) {
                int64 count = n - done < kCopyStep ? n - done : kCopyStep;
                size_t at = text.size();
                text.resize(at + size_t(data->HexStringSize(start + done, count)));  // within the room reserved
                // Its NUL goes to the string's own, or is overwritten next.
                data->GetHexString(start + done, count, reinterpret_cast<unsigned char*>(text.data() + at));
                done += count;
                if (!progress.Advance(done)) {
                    // The window goes on at once; the text is let go here.
                    progress.Done();
                    outcome->text.reset();
                    return;
                }
            }
            // The clipboard is shared by every window and locked around each
            // use, so it is written here: what it held before is let go on
            // this thread too. From here on the copy is done, Escape or not.
            outcome->stopped = false;
            outcome->status = B_ERROR;
            if (!be_clipboard->Lock()) return;
            be_clipboard->Clear();
            outcome->status = be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, std::move(outcome->text));
            if (outcome->status == B_OK) be_clipboard->Commit();
            be_clipboard->Unlock();
        },
        [this, outcome, copied = std::move(copied)] {
            if (outcome->stopped) return;
            if (outcome->status != B_OK) {
                beep();
                return;
            }
            if (copied) copied();
        });
}

// The text is read for its digits on the worker (and let go there); Escape
// meanwhile inserts nothing.
void DataPane::PasteOnWorker(std::shared_ptr<const std::string> text) {
    struct Outcome {
        bool stopped = true;
        std::unique_ptr<unsigned char[]> bytes;  // null when memory ran out
        int64 count = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    longTask->Start(
        "Pasting", 0, true,
        [outcome, text = std::move(text)](TaskProgress& progress) mutable {
            if (progress.ShouldStop()) return;
            outcome->bytes.reset(new (std::nothrow) unsigned char[text->size() / 2 + 1]);
            if (outcome->bytes)
                outcome->count = int64(HexText::Decode(outcome->bytes.get(), text->data(), text->size()));
            outcome->stopped = progress.ShouldStop();
            if (!outcome->stopped) return;
            // The window goes on at once; the bytes and the text go here.
            progress.Done();
            outcome->bytes.reset();
            text.reset();
        },
        [this, outcome] {
            if (outcome->stopped) return;
            if (!outcome->bytes) {
                beep();
                return;
            }
            PasteBytes(outcome->bytes.get(), outcome->count);
        });
}

// PasteText's steps with the bytes already read: a checkpoint, the
// selection replaced, the bytes inserted at the caret and the caret after
// them; a paste the document cannot take changes nothing.
void DataPane::PasteBytes(const unsigned char* bytes, int64 count) {
    int64 at = state.hasSelection ? state.selectionStart : state.caretIndex;
    int64 removed = state.hasSelection ? state.selectionEnd - state.selectionStart : 0;
    if (!HasRoomFor(removed, count)) {
        beep();
        return;
    }
    EditStart before = StartEdit();
    MakeBackup();
    if (state.hasSelection && !DeleteSelectionChecked()) {
        AbandonEdit(before);
        return;
    }
    if (count > 0 && document->Insert(state.caretIndex, bytes, count) != 0) {
        AbandonEdit(before);
        return;
    }
    BytesChanged(at);
    MoveCaret(count, true, false);
    state.anchorIndex = state.caretIndex;
}
