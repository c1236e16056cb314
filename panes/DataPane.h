// The hex column of a document window and the centre of editing: cell
// geometry for each grouping, drawing and the blinking caret, selection and
// navigation, typing, deleting, clipboard and undo, find and replace.
// Everything runs on the window's thread.
#pragma once

#include <memory>
#include <string>

#include <functional>

#include <Region.h>
#include <View.h>

#include "Metrics.h"
#include "PaneState.h"

class BMenuBar;
class BMenuItem;
class BMessage;
class Document;
class LongTask;
class TaskProgress;
class OffsetPane;
class StatusPane;
class SyncScrollBar;
class TextPane;

class DataPane : public BView {
public:
    // height: the pane's height in pixel rows; spacing: bytes per group, 1, 2 or 4.
    DataPane(Document* document, Metrics* metrics, int32 height, int32 spacing);
    ~DataPane() override;

    // The views this pane keeps in step, given by the window once they exist:
    // the other columns redrawn with it, the text column and the status line
    // that mirror its selection, the bar that scrolls them all. Any may be
    // null (a pane built without a window).
    void SetCompanions(OffsetPane* offset, TextPane* text, StatusPane* status, SyncScrollBar* bar);

    // The window's worker, which runs the pane's long work (Replace All, a
    // search, a copy of a large document); without one it runs in place.
    void SetLongTask(LongTask* task) { longTask = task; }

    void MessageReceived(BMessage* message) override;
    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void WindowActivated(bool active) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void Pulse() override;
    void FrameResized(float width, float height) override;

    // Geometry. Coordinates are the pane's own, unscrolled.
    void SetSpacing(int32 spacing);
    BPoint IndexToPoint(int64 index, int32 corner) const;             // corner 0: top-left, else bottom-right
    int64 PointToIndex(BPoint point) const;                           // the byte whose cell holds the point
    int64 PointToNearestIndex(BPoint point, int32* atLineEnd) const;  // nearest caret position
    void RectToIndex(BRect rect, int64* first, int64* last) const;
    void IndexToRegion(BRegion* region, int64 start, int64 end) const;
    BRect CaretRect() const;

    // Drawing and scrolling.
    void DrawByLine(int64 first, int64 last);
    void DrawRegion(BRegion* region);
    void HighlightRegion(BRegion* region);
    void InvertCaret();
    void SetScrollBarParam();
    void FullUpdate();
    void ScrollToSelection();
    void UpdateBelowPoint(BPoint point);
    // Redraws the offset, hex and text columns from `where` (pane
    // coordinates) down.
    void UpdateAllPanes(BPoint where);

    // Selection and navigation.
    void Select(int64 start, int64 end);
    void Unselect();
    void SelectAll();
    void MoveCaretBy(int64 delta, bool lineEndAware);
    void ArrowKeyControl(int64 delta, bool extend);
    void Goto(int64 offset);
    void EnableReplace();
    void DisableReplace();
    // After the window replaced the document's bytes: caret at 0, nothing
    // selected, top of the document shown, and Undo disabled, since the
    // checkpoint belongs to the old contents.
    void ReinitAfterRevert();

    // Editing and undo.
    void TypeInHexChar(char c);
    void Delete(int64 start, int64 end);
    void DeleteSelection();
    void MakeBackup();
    void Undo();
    bool Copy();  // false (after a beep) when the text cannot be had; Cut then deletes nothing
    void Paste();
    // Gives a paste that waits for the clipboard up, with nothing changed.
    void CancelPaste();
    void SetMenuBar(BMenuBar* menuBar);
    bool CanUndo() const;  // a checkpoint to return to (the Undo item reads "Undo")

    // Find and replace; the message fields are those of the search commands.
    void Find(BMessage* message);
    void Replace(BMessage* message);
    void ReplaceAndFind(BMessage* message);
    void ReplaceAll(BMessage* message);
    void FindHexAndSelect(int64 from, const char* pattern, bool stringMode, bool wrap);

    Metrics* metrics;          // the window's shared record; not owned
    Document* document;        // not owned
    SyncScrollBar* scrollBar;  // the window's bar; not owned
    OffsetPane* offsetPane;    // companions, not owned; see SetCompanions
    TextPane* textPane;
    StatusPane* statusPane;
    BMenuBar* menuBar;    // not owned
    BMenuItem* undoItem;  // the item of code 'undo' in menuBar; not owned
    char pendingDigit;    // first digit of a half-typed byte, 0 when none
    int32 charWidth;      // pixels: "W" in hexFont, truncated
    int32 spacing;        // bytes per group: 1, 2 or 4
    int32 charsPerLine;   // 16 / spacing + 31 cells
    PaneState state;
    PaneState snapshot;            // taken with the document's undo snapshot
    bool windowActive;             // only then are the caret and the selection shown
    bool trackingMouse;            // inside MouseDown's loop, the button held
    LongTask* longTask = nullptr;  // the window's; not owned

    // Whether the document was changed since it was loaded, saved or
    // reverted; the window clears it after those.
    bool IsModified() const { return modified; }
    void SetModified(bool changed) { modified = changed; }
    // Whether the selection is a match the Replace commands may act on.
    bool CanReplace() const { return replaceEnabled; }

private:
    bool modified;        // changed since load, save or revert
    bool replaceEnabled;  // the selection is a match Replace may act on
    void MoveCaret(int64 delta, bool lineEndAware, bool arrowStep);
    void HideCaret();
    void ShowCaret();
    // The one exit of every change of the bytes, from the first index whose
    // byte changed: the columns are redrawn from its line down, the scroll
    // range follows the length, a half-typed byte ends, Replace is
    // withdrawn, the Undo item is enabled (undoable) or disabled, and the
    // document counts as modified. Caret moves come after it.
    void BytesChanged(int64 firstIndex, bool undoable = true);
    // The one exit of every selection change: the text column and the status
    // line show the same selection (or none), drawn at once while the mouse
    // is being tracked; a half-typed byte ends and Replace is withdrawn.
    void SelectionChanged();
    void SetUndoEnabled(bool enabled);
    int64 InsertReplacement(const char* replacement, bool stringMode);
    bool ReplaceSelection(const char* replacement, bool stringMode);
    struct ReplaceAllPlan;
    void ApplyMatchesBeforeLast(const ReplaceAllPlan& plan);
    void ReplaceAllScanned(ReplaceAllPlan& plan);
    bool MakeRoomForReplaceAll(ReplaceAllPlan* plan, int64 limit);
    void FillReplaceAll(std::shared_ptr<ReplaceAllPlan> plan);
    void ShowSearchResult(int32 status, int64 start, int64 end);
    // The search step of Find and Replace & Find: on the window's worker
    // when the document is large, where Escape stops it with nothing changed.
    void FindAndSelect(int64 from, const char* pattern, bool stringMode, bool wrap);
    // Whether work over `bytes` of the document goes to the worker.
    bool RunsLong(int64 bytes) const;
    // Copy, on the worker for a large selection, then `copied` when the text
    // is on the clipboard (Cut deletes there).
    void CopyThen(std::function<void()> copied);
    // A large paste's text read into bytes on the worker; the bytes then go
    // in as PasteText puts them, on the window's thread.
    void PasteOnWorker(std::shared_ptr<const std::string> text);
    void PasteBytes(const unsigned char* bytes, int64 count);

    // Edits that take a checkpoint and then find they cannot finish go back
    // to it: what the pane showed before the command is remembered first.
    struct EditStart {
        bool undoEnabled;
        bool modified;
        bool replaceEnabled;
        int32 replaceState;
    };
    EditStart StartEdit() const;
    // DeleteSelection, telling whether the selected bytes are gone: the
    // document refuses a deletion when memory for Undo's copy runs out.
    bool DeleteSelectionChecked();
    // Rewinds to the checkpoint the command took, restores what StartEdit
    // remembered, and beeps.
    void AbandonEdit(const EditStart& before);
    // Whether the document stays within its length limit when `removed`
    // bytes give way to `inserted` ones.
    bool HasRoomFor(int64 removed, int64 inserted) const;
    // The bytes InsertHexString makes of the `size` characters of `text`.
    static int64 HexTextByteCount(const char* text, size_t size);

    // A paste in two halves: the clipboard read (at once, or beside the
    // window with the window's input held) and the text put in.
    enum : uint32 { kPasteArrived = '_PST' };
    int32 pasteRead = 0;  // the clipboard read a paste waits for; 0: none
    void PasteArrived(BMessage* message);
    void EndPasteRead();
    void PasteRead(status_t status, std::shared_ptr<const std::string> text);
    void PasteText(std::shared_ptr<const std::string> text);
};
