/*
 * Keeps a target messenger behind a lock held only for copying it, so sending runs on a private
 * copy and a failed send goes to the application instead.
 */
#include "CommandPanel.h"

#include <Application.h>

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
    if (Target().SendMessage(command) != B_OK) be_app_messenger.SendMessage(command);
}
