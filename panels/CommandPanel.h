// What the Find and Go To panels share: a floating window that turns its
// controls into commands for the document window activated last, its target.
// Closing it (its close box, or Escape wherever its focus is) only hides it,
// and hands the keyboard back to its target.
#pragma once

#include <mutex>

#include <Messenger.h>
#include <Window.h>

class CommandPanel : public BWindow {
public:
    CommandPanel(BRect frame, const char* title);

    // Written by the application's thread when a document window becomes
    // active, read on the panel's thread: a messenger, so that a window that
    // has closed since is noticed instead of reached through freed memory.
    void SetTarget(const BMessenger& window);
    BMessenger Target() const;

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;

protected:
    // Posts command to the target. When that window has closed (or none was
    // ever set) the application gets it and hands it to the document window
    // at the front of its list, so the panel keeps working while any
    // document is open.
    void PostToTarget(BMessage* command) const;
    // Hides the panel and asks its target to take the focus: a window
    // manager's own choice of the next window need not be the document the
    // panel serves, and a compositor may pick none.
    void Close();

private:
    mutable std::mutex targetLock;
    BMessenger target;  // guarded by targetLock
};
