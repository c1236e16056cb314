// The clipboard. On a desktop it is the system clipboard: Lock takes its current
// text into Data() under "text/plain"; Commit publishes "text/plain" from Data().
#pragma once

#include <memory>

#include <Message.h>
#include <SupportDefs.h>

class BClipboard {
public:
    explicit BClipboard(const char* name);
    ~BClipboard();

    bool Lock();
    void Unlock();
    bool IsLocked() const;
    status_t Clear();
    status_t Commit();
    status_t Revert();
    BMessage* Data() const;  // valid while locked
    // Not in the Be API: the longest text, in bytes, that Data() takes from
    // the system clipboard during this lock; a longer one is refused as it
    // arrives (not buffered) and Data() then holds no text. Call after Lock.
    void SetTextLimit(size_t bytes);
    const char* Name() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

extern BClipboard* be_clipboard;
