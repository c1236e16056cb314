// Editing and undo: keys, typed digits, deleting, the clipboard, the
// checkpoint and the Undo item, and the pane's command dispatch.
#include "DataPane.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <AppDefs.h>
#include <Clipboard.h>
#include <Document.h>
#include <HEData.h>
#include <InterfaceDefs.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "CommandCodes.h"
#include "LongTask.h"

namespace {

// Clipboard text of up to this many bytes is always read by a paste, however
// little room the document has: holding it costs nothing worth refusing.
constexpr int64 kShortPasteText = 1 << 16;
// How long a paste waits for the clipboard's owner in all before it gives up.
constexpr bigtime_t kPasteDeadline = 10000000;

}  // namespace

void DataPane::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_CUT:
        CopyThen([this] { DeleteSelection(); });
        break;
    case B_COPY:
        CopyThen(nullptr);
        break;
    case B_PASTE:
        Paste();
        break;
    case kPasteArrived:
        PasteArrived(message);
        break;
    case TW_HELD_INPUT_ESCAPE:
        CancelPaste();
        break;
    case kDeleteSelection:
        DeleteSelection();
        break;
    case kUndo:
        Undo();
        break;
    case kSelectAll:
        SelectAll();
        break;
    case kGotoTop:
        Unselect();
        pendingDigit = 0;
        MoveCaret(-state.caretIndex, true, false);
        state.anchorIndex = state.caretIndex;
        break;
    case kGotoBottom:
        Unselect();
        pendingDigit = 0;
        MoveCaret(document->Length() - state.caretIndex, true, false);
        state.anchorIndex = state.caretIndex;
        break;
    case kSelectToTop:
        ArrowKeyControl(-state.caretIndex, true);
        break;
    case kSelectToBottom:
        ArrowKeyControl(document->Length() - state.caretIndex, true);
        break;
    default:
        BView::MessageReceived(message);
        break;
    }
}

void DataPane::KeyDown(const char* bytes, int32 numBytes) {
    bool shift = (modifiers() & B_SHIFT_KEY) != 0;
    // A character of several UTF-8 bytes is handled (and refused) once per byte.
    for (int32 i = 0; i < numBytes; i++) {
        switch (bytes[0]) {
        case B_BACKSPACE:
            if (state.hasSelection) {
                DeleteSelection();
            } else if (state.caretIndex > 0) {
                MoveCaretBy(-1, false);
                state.anchorIndex = state.caretIndex;
                document->Delete(state.caretIndex, 1);
                BytesChanged(state.caretIndex);
            }
            break;
        case B_LEFT_ARROW:
            ArrowKeyControl(-1, shift);
            break;
        case B_RIGHT_ARROW:
            ArrowKeyControl(1, shift);
            break;
        case B_UP_ARROW:
            ArrowKeyControl(-kBytesPerLine, shift);
            break;
        case B_DOWN_ARROW:
            ArrowKeyControl(kBytesPerLine, shift);
            break;
        case B_DELETE:
            if (state.hasSelection) {
                DeleteSelection();
            } else if (state.caretIndex < document->Length()) {
                document->Delete(state.caretIndex, 1);
                BytesChanged(state.caretIndex);
            }
            break;
        default:
            TypeInHexChar(bytes[0]);
            break;
        }
    }
}

void DataPane::TypeInHexChar(char c) {
    if (!HEData::IsHexDigit(c)) {
        beep();
        return;
    }
    if (state.hasSelection) DeleteSelection();  // the typed byte replaces the selection
    unsigned char byte;
    char stillPending;
    bool completedInPlace = false;
    if (pendingDigit != 0) {
        // The second digit: the half-typed byte before the caret is replaced.
        byte = static_cast<unsigned char>(HEData::HexToFourBit(pendingDigit) << 4 | HEData::HexToFourBit(c));
        stillPending = 0;
        MoveCaretBy(-1, false);
        int64 at = state.caretIndex;
        int64 length = document->Length();
        // Deleting the byte and inserting the completed one moves the whole
        // tail twice; writing it in place ends in the same state, as long as
        // the shorter document in between would have had as many lines (the
        // scroll range, and so the scroll position, stays the same).
        // Undo must find the byte as it was at the checkpoint; it is saved
        // already unless a checkpoint came between the two digits.
        if (at < length && length % kBytesPerLine != 0 && document->Overwrite(at, byte) == 0) {
            completedInPlace = true;
        } else if (at < length) {
            document->Delete(at, 1);
            BytesChanged(at);
        }
    } else {
        byte = static_cast<unsigned char>(HEData::HexToFourBit(c) << 4);
        stillPending = c;
    }
    if (!completedInPlace && document->Insert(state.caretIndex, &byte, 1) != 0) {
        // Out of memory: nothing was inserted, so no byte is half typed.
        pendingDigit = 0;
        beep();
        return;
    }
    BytesChanged(state.caretIndex);
    MoveCaretBy(1, false);
    state.anchorIndex = state.caretIndex;
    pendingDigit = stillPending;
}

void DataPane::BytesChanged(int64 firstIndex, bool undoable) {
    UpdateAllPanes(IndexToPoint(firstIndex, 0));
    SetScrollBarParam();
    pendingDigit = 0;
    DisableReplace();
    SetUndoEnabled(undoable);
    modified = true;
}

void DataPane::Delete(int64 start, int64 end) {
    if (start < 0) start = 0;
    if (end > document->Length()) end = document->Length();
    if (start < end) {
        document->Delete(start, end - start);
        BytesChanged(start);
    }
}

void DataPane::MakeBackup() {
    document->MakeBackup();
    snapshot = state;
    SetUndoEnabled(false);
}

void DataPane::DeleteSelection() {
    MakeBackup();  // also when nothing is selected: Undo then has nothing to undo
    if (!state.hasSelection) return;
    state.anchorIndex = state.caretIndex = state.selectionStart;
    Unselect();
    Delete(state.selectionStart, state.selectionEnd);
    ShowCaret();
}

bool DataPane::DeleteSelectionChecked() {
    int64 expected = document->Length() - (state.hasSelection ? state.selectionEnd - state.selectionStart : 0);
    DeleteSelection();
    return document->Length() == expected;
}

void DataPane::Undo() {
    state = snapshot;
    document->Rewind();
    // Whatever was on screen is repainted below; the caret shows only where
    // it may.
    if (state.hasSelection || !windowActive) state.caretShown = false;
    if (state.hasSelection) {
        // Select sees its own region and inverts nothing; the repaint shows it.
        Select(state.selectionStart, state.selectionEnd);
    } else {
        SelectionChanged();
    }
    // Undo is an edit: whatever was found before is no longer there to
    // replace, and the bytes may now differ from the file. Everything in
    // view is repainted, which shows the restored highlight or caret.
    BytesChanged(PointToIndex(Bounds().LeftTop()), false);
}

// The hex text is written once, into the buffer the clipboard then holds
// as it is. Returns false (after a beep) only when it cannot be had.
bool DataPane::Copy() {
    if (!state.hasSelection || be_clipboard == nullptr) return true;
    int64 n = state.selectionEnd - state.selectionStart;
    std::shared_ptr<std::string> text;
    try {
        text = std::make_shared<std::string>();
        text->resize(size_t(document->HexStringSize(state.selectionStart, n)));
    } catch (const std::bad_alloc&) {
        beep();
        return false;
    }
    // The terminating NUL goes to the string's own.
    document->GetHexString(state.selectionStart, n, reinterpret_cast<unsigned char*>(text->data()));
    if (!be_clipboard->Lock()) return true;
    be_clipboard->Clear();
    status_t status = be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, std::move(text));
    if (status == B_OK) be_clipboard->Commit();
    be_clipboard->Unlock();
    if (status != B_OK) beep();
    return status == B_OK;
}

// The clipboard is read beside the window: a slow or silent owner keeps
// nothing waiting but the document's input (held in order until the text is
// in or the paste is given up), and Escape, a close or the deadline gives it
// up with nothing changed.
void DataPane::Paste() {
    if (be_clipboard == nullptr || pasteRead != 0) return;
    // Text the document could never take (about three characters a byte) is
    // refused by the clipboard as it arrives rather than held. A refused text
    // reads as no text, which pastes silently; short texts are always taken,
    // so that a paste with little or no room left beeps below.
    int64 room = document->MaxLength() - document->Length() +
                 (state.hasSelection ? state.selectionEnd - state.selectionStart : 0);
    room = std::min<int64>(room, INT64_MAX / 4);  // a store without a limit of its own
    const size_t limit = size_t(std::max<int64>(3 * room + 3, kShortPasteText));
    BClipboard::TextRead now;
    const int32 read = be_clipboard->ReadText(limit, kPasteDeadline, BMessenger(this), BMessage(kPasteArrived), &now);
    if (read == 0) {
        PasteRead(now.status, std::move(now.text));
        return;
    }
    pasteRead = read;
    if (Window() != nullptr) Window()->HoldInput(this);
}

void DataPane::PasteArrived(BMessage* message) {
    int32 read = 0;
    message->FindInt32("be:read", &read);
    if (read == 0 || read != pasteRead) return;  // given up already
    EndPasteRead();
    int32 status = B_OK;
    message->FindInt32("status", &status);
    std::shared_ptr<const std::string> text;
    message->FindData("text/plain", B_MIME_TYPE, &text);
    PasteRead(status, std::move(text));
}

void DataPane::CancelPaste() {
    if (pasteRead == 0) return;
    if (be_clipboard != nullptr) be_clipboard->CancelRead(pasteRead);
    EndPasteRead();
}

void DataPane::EndPasteRead() {
    pasteRead = 0;
    if (Window() != nullptr) Window()->ReleaseInput(this);
}

void DataPane::PasteRead(status_t status, std::shared_ptr<const std::string> text) {
    switch (status) {
    case B_OK:
        if (text) PasteText(std::move(text));
        break;
    case B_TIMED_OUT:  // the owner too slow, or silent
    case B_BAD_DATA:   // it announced text and sent something else
        beep();
        break;
    default:  // refused as too long, given up: nothing to say
        break;
    }
}

void DataPane::PasteText(std::shared_ptr<const std::string> text) {
    if (RunsLong(int64(text->size())) && !longTask->Running()) {
        PasteOnWorker(std::move(text));
        return;
    }
    int64 at = state.hasSelection ? state.selectionStart : state.caretIndex;
    int64 removed = state.hasSelection ? state.selectionEnd - state.selectionStart : 0;
    // The bytes it needs room for: a paste the document's limit cannot take
    // changes nothing. Counted only when the text's length alone leaves it
    // in doubt, or when nothing came in (no digits, or no memory).
    int64 n = -1;
    if (!HasRoomFor(removed, int64(text->size() / 2 + 1))) {
        n = HexTextByteCount(text->data(), text->size());
        if (!HasRoomFor(removed, n)) {
            beep();
            return;
        }
    }
    EditStart before = StartEdit();
    MakeBackup();
    if (state.hasSelection && !DeleteSelectionChecked()) {
        AbandonEdit(before);
        return;
    }
    // Read with its length: a NUL in the text does not end it.
    int64 inserted = document->InsertHexString(state.caretIndex, text->data(), text->size());
    if (inserted == 0 && n < 0) n = HexTextByteCount(text->data(), text->size());
    if (n >= 0 && inserted != n) {
        AbandonEdit(before);
        return;
    }
    text.reset();
    BytesChanged(at);
    MoveCaret(inserted, true, false);
    state.anchorIndex = state.caretIndex;
}

DataPane::EditStart DataPane::StartEdit() const {
    return EditStart{CanUndo(), modified, replaceEnabled, state.replaceState};
}

void DataPane::AbandonEdit(const EditStart& before) {
    // Undo restores the bytes, the caret and the selection of the
    // checkpoint; what it resets on the way is set back here.
    Undo();
    modified = before.modified;
    SetUndoEnabled(before.undoEnabled);
    state.replaceState = before.replaceState;
    if (before.replaceEnabled) EnableReplace();
    beep();
}

bool DataPane::HasRoomFor(int64 removed, int64 inserted) const { return document->HasRoomFor(removed, inserted); }

int64 DataPane::HexTextByteCount(const char* text, size_t size) {
    int64 digits = 0;
    for (size_t i = 0; i < size; i++)
        digits += HEData::IsHexDigit(text[i]);
    return (digits + 1) / 2;
}

void DataPane::SetMenuBar(BMenuBar* bar) {
    menuBar = bar;
    undoItem = menuBar != nullptr ? menuBar->FindItem(kUndo) : nullptr;
    SetUndoEnabled(false);
    DisableReplace();
}

// The label, not the enabled state: the window disables the item while long
// work holds its input.
bool DataPane::CanUndo() const { return undoItem != nullptr && std::strcmp(undoItem->Label(), "Undo") == 0; }

void DataPane::SetUndoEnabled(bool enabled) {
    if (undoItem == nullptr) return;
    undoItem->SetEnabled(enabled);
    undoItem->SetLabel(enabled ? "Undo" : "Can't Undo");
}
