// What the Find and Go To panels share: a floating window that turns its
// controls into commands for the document window activated last, its target.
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

protected:
    // Posts command to the target. When that window has closed (or none was
    // ever set) the application gets it and hands it to the document window
    // at the front of its list, so the panel keeps working while any
    // document is open.
    void PostToTarget(BMessage* command) const;

private:
    mutable std::mutex targetLock;
    BMessenger target;  // guarded by targetLock
};
