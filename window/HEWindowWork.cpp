// The document window while long work runs on its worker: input for the
// document waits, in the order it came, and takes effect once the work has
// ended; Escape stops the work; the scroll bar, the menus and the panels
// stay live, and a close or a quit waits for the work.
#include <algorithm>

#include <Application.h>
#include <InterfaceDefs.h>
#include <MenuBar.h>

#include "CommandCodes.h"
#include "DataPane.h"
#include "HEWindow.h"
#include "LongTask.h"
#include "OffsetPane.h"
#include "TextPane.h"

namespace {

bool IsEscape(const BMessage* message) {
    const char* bytes = nullptr;
    return message->what == B_KEY_DOWN && message->FindString("bytes", &bytes) == B_OK && bytes != nullptr &&
           bytes[0] == B_ESCAPE && bytes[1] == 0;
}

}  // namespace

void HEWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    if (longTask != nullptr && longTask->Running()) {
        if (IsEscape(message)) {
            if (!longTask->Stop()) beep();
            return;
        }
        if (WaitsForWork(message, handler)) {
            heldInput.push_back({std::unique_ptr<BMessage>(DetachCurrentMessage()), handler});
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}

// Keys, presses on the document's columns (with the rest of the press) and
// the commands that read or change the document or its selection wait; the
// wheel, the scroll bar, the menus, the window's own events and the save
// panel do not.
bool HEWindow::WaitsForWork(BMessage* message, BHandler* handler) {
    switch (message->what) {
    case B_KEY_DOWN:
        return true;
    case B_MOUSE_DOWN: {
        BPoint where;
        if (message->FindPoint("where", &where) != B_OK) return false;
        BView* view = FindView(where);
        holdingPress = view == dataPane || view == textPane || view == offsetPane;
        return holdingPress;
    }
    case B_MOUSE_MOVED:
        return holdingPress;
    case B_MOUSE_UP: {
        bool held = holdingPress;
        holdingPress = false;
        return held;
    }
    default:
        break;
    }
    if (handler == dataPane) return true;
    if (handler != this) return false;
    switch (message->what) {
    case kCmdFind:
    case kCmdReplace:
    case kCmdReplaceFind:
    case kCmdReplaceAll:
    case kCmdGoto:
    case kSpacing8:
    case kSpacing16:
    case kSpacing32:
    case kSave:
    case B_SAVE_REQUESTED:
    case kSaveThenQuit:
    case kRevert:
        return true;
    default:
        return false;
    }
}

// The input that waited goes back to the front of the queue, in order, so
// that each is handled as a message of its own: what one posts (a
// shortcut's command) runs before the next, and if one starts long work
// again the rest waits again. Then a close or quit asked for while the work
// ran goes ahead, unless a save it waited for failed (its alert called it off).
void HEWindow::WorkEnded() {
    saving = false;
    std::vector<std::pair<std::unique_ptr<BMessage>, BHandler*>> replay;
    for (HeldInput& held : heldInput)
        replay.emplace_back(std::move(held.message), held.handler);
    heldInput.clear();
    QueueFirst(std::move(replay));
    if (longTask->Running()) return;
    AfterWork after = afterWork;
    afterWork = AfterWork::Nothing;
    if (after == AfterWork::Close) PostMessage(B_QUIT_REQUESTED);
    if (after == AfterWork::QuitApplication) be_app->PostMessage(B_QUIT_REQUESTED);
}
