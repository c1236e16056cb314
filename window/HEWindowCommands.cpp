// Command dispatch of the document window: its menus, the panels' commands,
// the mouse wheel, menu enabling and activation.
#include <climits>

#include <Application.h>
#include <FilePanel.h>
#include <MenuItem.h>

#include "CommandCodes.h"
#include "Document.h"
#include "DataPane.h"
#include "HEMenuBar.h"
#include "HEWindow.h"
#include "LongTask.h"
#include "SyncScrollBar.h"
#include "TextPane.h"

void HEWindow::MessageReceived(BMessage* message) {
    if (IsStringFontCode(message->what)) {
        ChangeTextFont(StringFontIndex(message->what));
        return;
    }
    if (RouteAnswered(message)) return;
    // What would change the document waits behind input held for long work.
    if (IsInputHeld() && ChangesDocument(message->what)) {
        HoldMessage(message);
        return;
    }
    switch (message->what) {
    case kFindNext:
    case kReplace:
    case kReplaceFind:
        // A second one while the first is on its way waits its turn.
        if (IsInputHeld())
            HoldMessage(message);
        else
            SendThroughPanel(message->what);
        break;
    // A panel's command brings its document to the front first.
    case kCmdFind:
        Activate(true);
        dataPane->Find(message);
        break;
    case kCmdReplace:
        Activate(true);
        dataPane->Replace(message);
        break;
    case kCmdReplaceFind:
        Activate(true);
        dataPane->ReplaceAndFind(message);
        break;
    case kCmdReplaceAll:
        Activate(true);
        dataPane->ReplaceAll(message);
        break;
    case kCmdTakeFocus:
        Activate(true);
        break;
    case kCmdGoto: {
        // 64 bits from the panel; a 32-bit offset is taken as well.
        int64 offset = -1;
        int32 offset32 = -1;
        if (message->FindInt64("offset", &offset) != B_OK && message->FindInt32("offset", &offset32) == B_OK)
            offset = offset32;
        Activate(true);
        dataPane->Goto(offset);
        break;
    }
    case kFileChanged:
        LookAtFile();
        break;
    case kLayoutChanged:
        PositionPanes();
        // The Go To panel takes the digits these offsets need.
        if (IsActive()) WindowActivated(true);
        break;
    case kSpacing8:
        SetSpacing(1);
        break;
    case kSpacing16:
        SetSpacing(2);
        break;
    case kSpacing32:
        SetSpacing(4);
        break;
    case kUtf8Correction:
        ToggleUtf8Correction();
        break;
    case B_MOUSE_WHEEL_CHANGED:
        ScrollByWheel(message);
        break;
    case kSave:
        if (untitled)
            savePanel->Show();
        else
            Save(&directoryRef, fileName);
        break;
    case kSaveAs:
        savePanel->Show();
        break;
    case B_SAVE_REQUESTED:
        SaveRequested(message, false);
        break;
    case kSaveThenQuit:
        SaveRequested(message, true);
        break;
    case B_CANCEL: {
        // The panel closed: a later "Save As…" saves again instead of closing.
        BMessage saveRequested(B_SAVE_REQUESTED);
        savePanel->SetMessage(&saveRequested);
        break;
    }
    case kRevert:
        RevertFromFile();
        break;
    case kJournalFailed:
        JournalFailed(message);
        break;
    case kReadDocument:
        ReadOnWorker();
        break;
    case kQuitAfterWork:
        be_app->PostMessage(B_QUIT_REQUESTED);
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void HEWindow::SendThroughPanel(uint32 what) {
    BMessage request(what);
    request.AddPointer("who", this);
    request.AddInt32("route", ++routeSerial);
    if (routeSerial == INT32_MAX) routeSerial = 0;
    // No application to pass it on: nothing will answer, nothing waits.
    if (be_app_messenger.SendMessage(&request) != B_OK) return;
    routeWaiting = routeSerial;
    HoldInput(this);
    // On the windows' timer clock; a panel that never answers (busy, or a
    // lost message) does not keep the keys waiting longer.
    StartTimer(this, kRouteTimeout, 2000000);
}

bool HEWindow::RouteAnswered(BMessage* message) {
    if (message->what == kRouteTimeout) {
        if (routeWaiting != 0) EndRouteWait();
        return true;
    }
    int32 route = 0;
    if (routeWaiting != 0 && message->FindInt32("route", &route) == B_OK && route == routeWaiting) {
        // The held input goes back to the front of the queue, so the command
        // in hand runs first, then what was typed after it.
        EndRouteWait();
    }
    return message->what == kRouteDone;
}

void HEWindow::EndRouteWait() {
    routeWaiting = 0;
    StopTimer(this, kRouteTimeout);
    ReleaseInput(this);
}

// The data pane takes the new spacing before PositionPanes runs, because that measures the panes'
// widths, hands the spacing field to the header strip and refits the window.
void HEWindow::SetSpacing(int32 newSpacing) {
    spacing = newSpacing;
    dataPane->SetSpacing(newSpacing);
    PositionPanes();
}

// The item's mark and the text pane's flag always change together.
void HEWindow::ToggleUtf8Correction() {
    BMenuItem* item = menuBar->FindItem(kUtf8Correction);
    if (item == nullptr) return;
    bool on = !item->IsMarked();
    item->SetMarked(on);
    textPane->SetUtf8Correction(on);
}

// One notch is one small step, a line; the bar keeps the value in range.
void HEWindow::ScrollByWheel(BMessage* message) {
    float delta = 0;
    if (message->FindFloat("be:wheel_delta_y", &delta) != B_OK) return;
    double smallStep, bigStep;
    scrollBar->GetSteps(&smallStep, &bigStep);
    // With a small step of 1, a delta of 3 takes the value from 10 to 13, and -3 takes it back.
    scrollBar->SetValue(scrollBar->Value() + smallStep * delta);
}

bool HEWindow::ChangesDocument(uint32 what) {
    switch (what) {
    case kCmdFind:
    case kCmdReplace:
    case kCmdReplaceFind:
    case kCmdReplaceAll:
    case kCmdGoto:
    case kSave:
    case kSaveAs:
    case B_SAVE_REQUESTED:
    case kSaveThenQuit:
    case kRevert:
    case kSpacing8:  // the grouping is what a copy formats
    case kSpacing16:
    case kSpacing32:
        return true;
    default:
        return false;
    }
}

void HEWindow::MenusBeginning() {
    // While long work holds the input, nothing that edits, moves the
    // selection or saves may be chosen: it would act before the work is done.
    const bool free = !IsInputHeld();
    bool modified = dataPane->IsModified();
    bool selection = dataPane->state.hasSelection;
    bool replace = dataPane->CanReplace();
    struct {
        uint32 code;
        bool enabled;
    } states[] = {
        {kSave, free && modified},
        {kSaveAs, free},
        {kRevert, free && modified && !untitled},
        {kUndo, free && dataPane->CanUndo()},
        {B_CUT, free && selection},
        {B_COPY, selection},
        {B_PASTE, free},
        {kDeleteSelection, free && selection},
        {kSelectAll, free},
        {kReplace, free && replace},
        {kReplaceFind, free && replace},
    };
    for (const auto& s : states) {
        if (BMenuItem* item = menuBar->FindItem(s.code)) item->SetEnabled(s.enabled);
    }
}

void HEWindow::WindowActivated(bool active) {
    BWindow::WindowActivated(active);
    if (!active) return;
    if (!fileChangeTold) PostMessage(kFileChanged);
    BMessage activated(kWindowActivated);
    activated.AddPointer("who", this);
    activated.AddInt32("offsetDigits", document->Length() > (int64(1) << 32) ? 16 : 8);
    be_app->PostMessage(&activated);
}
