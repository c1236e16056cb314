// Selection and navigation: Select, the mouse, the caret moves and the
// replace permission reported to the application.
#include "DataPane.h"

#include <Application.h>
#include <Document.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "CommandCodes.h"
#include "StatusPane.h"
#include "SyncScrollBar.h"
#include "TextPane.h"

void DataPane::SelectionChanged() {
    if (state.hasSelection) {
        if (statusPane != nullptr) statusPane->SetSelectionRange(state.selectionStart, state.selectionEnd);
        if (textPane != nullptr) textPane->Select(state.selectionStart, state.selectionEnd);
    } else {
        if (statusPane != nullptr) statusPane->SetSelectionRange(0, 0);
        if (textPane != nullptr) textPane->Unselect();
    }
    // A half-typed byte ends with any selection change, and whatever was
    // selected before is no longer a match to replace.
    pendingDigit = 0;
    DisableReplace();
    // The window's updates wait while the mouse is tracked; the companions
    // are drawn now so that they follow the drag, not only its end.
    if (trackingMouse && Window() != nullptr) Window()->UpdateIfNeeded();
}

void DataPane::Select(int64 start, int64 end) {
    HideCaret();
    int64 length = document->Length();
    start = start < 0 ? 0 : start > length ? length : start;
    end = end < 0 ? 0 : end > length ? length : end;
    if (start == end) {
        state.selectionStart = state.selectionEnd = state.caretIndex = end;
        Unselect();
        return;
    }
    if (start > end) {
        int64 t = start;
        start = end;
        end = t;
    }
    BRegion region;
    IndexToRegion(&region, start, end);
    if (windowActive) {
        // Invert only the difference between the old and the new selection.
        BRegion removed(state.selectionRegion);
        removed.Exclude(region);
        HighlightRegion(&removed);
        BRegion added(region);
        added.Exclude(state.selectionRegion);
        HighlightRegion(&added);
    }
    state.selectionRegion = region;
    state.selectionStart = start;
    state.selectionEnd = end;
    state.hasSelection = true;
    state.replaceState = NoMatch;
    SelectionChanged();
}

void DataPane::Unselect() {
    if (!state.hasSelection) return;
    // The highlight is on screen only while the window is active.
    if (windowActive) HighlightRegion(&state.selectionRegion);
    state.hasSelection = false;
    state.selectionRegion.MakeEmpty();
    SelectionChanged();
}

void DataPane::SelectAll() {
    Select(0, document->Length());
    state.anchorIndex = state.selectionStart;
    state.caretIndex = state.selectionEnd;
}

void DataPane::MouseDown(BPoint where) {
    pendingDigit = 0;
    int32 buttons = 0;
    int32 clicks = 1;
    if (BMessage* message = Window()->CurrentMessage()) {
        message->FindInt32("buttons", &buttons);
        message->FindInt32("clicks", &clicks);
    }
    HideCaret();

    int32 lineEnd = 0;
    int64 anchor = PointToNearestIndex(where, &lineEnd);
    if (modifiers() & B_SHIFT_KEY) {
        if (!state.hasSelection) {
            Select(state.caretIndex, anchor);
            anchor = state.caretIndex;  // the old caret becomes the fixed end
        } else if (anchor < state.selectionStart) {
            Select(anchor, state.selectionEnd);
            anchor = state.selectionEnd;
        } else {
            Select(state.selectionStart, anchor);
            anchor = state.selectionStart;
        }
    } else {
        Unselect();
    }

    // Track until the button is up, every 20 ms; outside the pane the
    // columns scroll by the pointer's distance from the edge each time.
    BPoint point = where;
    uint32 held = uint32(buttons);
    trackingMouse = true;
    while (held != 0) {
        BRect bounds = Bounds();
        if (!bounds.Contains(point)) {
            if (point.x < bounds.left)
                point.x = bounds.left;
            else if (point.x > bounds.right)
                point.x = bounds.right;
            double delta = 0;
            if (point.y < bounds.top)
                delta = point.y - bounds.top;
            else if (point.y > bounds.bottom)
                delta = point.y - bounds.bottom;
            if (delta != 0 && scrollBar != nullptr) {
                scrollBar->SetValue(scrollBar->Value() + delta);
                Window()->UpdateIfNeeded();
            }
        }
        int64 index = PointToNearestIndex(point, &lineEnd);
        Select(anchor, index);
        snooze(20000);
        GetMouse(&point, &held, true);
    }
    trackingMouse = false;

    if (state.hasSelection) {
        state.caretIndex = state.selectionEnd;
        state.anchorIndex = state.selectionStart;
    } else if (clicks == 2) {
        // The byte whose digits are under the pointer: the hit test counts
        // cells from x = 0, so the 4-pixel margin of the drawn text comes off
        // first (else the right edge of a group's last digit picks the next).
        int64 index = PointToIndex(BPoint(where.x - 4, where.y));
        Select(index, index + 1);
    } else {
        state.caretAtLineEnd = lineEnd == 1;
        state.caretIndex = state.anchorIndex = anchor;
        ShowCaret();
    }
}

void DataPane::MouseMoved(BPoint, uint32 transit, const BMessage*) {
    if (be_app == nullptr) return;
    if (transit == B_ENTERED_VIEW)
        be_app->SetCursor(B_I_BEAM_CURSOR);
    else if (transit == B_EXITED_VIEW)
        be_app->SetCursor(B_HAND_CURSOR);
}

void DataPane::MoveCaretBy(int64 delta, bool lineEndAware) { MoveCaret(delta, lineEndAware, lineEndAware); }

// arrowStep: the move is one press of an arrow key, so a step of one byte
// across a line boundary may first move the caret between the end of one
// line and the start of the next without changing its index. Moves to a
// target index (the ends of a selection, the ends of the document, past a
// paste) always arrive there.
void DataPane::MoveCaret(int64 delta, bool lineEndAware, bool arrowStep) {
    int64 length = document->Length();
    int64 c = state.caretIndex;
    if (delta > length - c) delta = length - c;
    if (delta < -c) delta = -c;
    HideCaret();
    if (lineEndAware) {
        int64 column = c % kBytesPerLine;
        if (arrowStep && column == 0 && !state.caretAtLineEnd && delta == -1) {
            state.caretAtLineEnd = true;
        } else if (arrowStep && c > 0 && column == 0 && state.caretAtLineEnd && delta == 1) {
            state.caretAtLineEnd = false;
        } else if (column == kBytesPerLine - 1 && delta == 1) {
            state.caretAtLineEnd = true;
            state.caretIndex = c + 1;
        } else {
            if (column == 0 && state.caretAtLineEnd && delta == -1) state.caretAtLineEnd = false;
            state.caretIndex = c + delta;
        }
    } else {
        state.caretIndex = c + delta;
    }
    // Only a line boundary after the first byte has a line-end position.
    if (state.caretIndex == 0 || state.caretIndex % kBytesPerLine != 0) state.caretAtLineEnd = false;

    if (scrollBar != nullptr) {
        BRect r = CaretRect();
        BRect b = Bounds();
        if (r.top < b.top)
            scrollBar->SetValue(r.top);
        else if (r.bottom > b.bottom)
            scrollBar->SetValue(r.bottom - double(b.IntegerHeight()));
    }
    ShowCaret();
}

void DataPane::ArrowKeyControl(int64 delta, bool extend) {
    pendingDigit = 0;
    DisableReplace();
    if (extend) {
        MoveCaretBy(delta, false);
        Select(state.anchorIndex, state.caretIndex);
        return;
    }
    if (!state.hasSelection) {
        MoveCaret(delta, true, true);
    } else {
        // To the selection's start or end; the delta itself is not applied.
        int64 target = delta < 0 ? state.selectionStart : state.selectionEnd;
        MoveCaret(target - state.caretIndex, true, false);
        Unselect();
    }
    state.anchorIndex = state.caretIndex;
}

void DataPane::Goto(int64 offset) {
    if (offset < 0 || offset >= document->Length()) {
        beep();
        return;
    }
    Select(offset, offset + 1);
    ScrollToSelection();
}

void DataPane::EnableReplace() {
    replaceEnabled = true;
    if (be_app != nullptr) be_app->PostMessage(kEnableReplace);
}

// Posts only when the flag changes: every selection change calls this, and
// the Find panel's buttons follow the flag all the same.
void DataPane::DisableReplace() {
    if (!replaceEnabled) return;
    replaceEnabled = false;
    if (be_app != nullptr) be_app->PostMessage(kDisableReplace);
}

void DataPane::ReinitAfterRevert() {
    pendingDigit = 0;
    if (scrollBar != nullptr) scrollBar->SetValue(0);
    Select(0, 0);
    // Shift-arrows after a revert extend from the start, not from an anchor
    // that may lie beyond the new length.
    state.anchorIndex = 0;
    state.caretAtLineEnd = false;
    // The checkpoint was taken on the old contents; its caret and selection
    // may lie beyond the new length.
    snapshot = state;
    snapshot.caretShown = false;
    SetUndoEnabled(false);
    FullUpdate();
}
