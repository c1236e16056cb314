/*
 * Escape, caught before normal dispatch, and a quit request both end in Close(), which hides the
 * window and sends its focus request by the same route as other commands.
 */
#include "CommandPanel.h"

#include <Application.h>
#include <InterfaceDefs.h>

#include "CommandCodes.h"

CommandPanel::CommandPanel(BRect frame, const char* title)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE) {}

void CommandPanel::SetTarget(const BMessenger& window) {
    std::lock_guard<std::mutex> hold(targetLock);
    target = window;
}

BMessenger CommandPanel::Target() const {
    std::lock_guard<std::mutex> hold(targetLock);
    return target;
}

void CommandPanel::PostToTarget(BMessage* command) const {
    // Target() returns a copy, so targetLock is already released during the send.
    if (Target().SendMessage(command) != B_OK) be_app_messenger.SendMessage(command);
}

void CommandPanel::DispatchMessage(BMessage* message, BHandler* handler) {
    // Escape closes the panel wherever its focus is; the fields would ignore it.
    if (message->what == B_KEY_DOWN) {
        const char* bytes = nullptr;
        int32 mods = 0;
        message->FindInt32("modifiers", &mods);
        // Shift is not in the mask, so Shift+Escape closes too.
        if (message->FindString("bytes", &bytes) == B_OK && bytes[0] == B_ESCAPE && bytes[1] == '\0' &&
            !(mods & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY))) {
            Close();
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}

bool CommandPanel::QuitRequested() {
    Close();
    // Returning true would destroy the window; false keeps it for the next Show().
    return false;
}

void CommandPanel::Close() {
    // Hide() calls nest: a second would need a second Show() to undo.
    if (IsHidden()) return;
    Hide();
    BMessage takeFocus(kCmdTakeFocus);
    PostToTarget(&takeFocus);
}
