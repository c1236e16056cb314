// The clipboard. On a desktop it is the system clipboard: Lock takes its current
// text into Data() under "text/plain"; Commit publishes "text/plain" from Data().
#pragma once

#include <memory>
#include <string>

#include <Message.h>
#include <Messenger.h>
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

    // Not in the Be API: reads the system clipboard's text without holding
    // the caller up, so that a slow or silent owner cannot freeze a window.
    // No lock is needed. When the clipboard answers at once the answer is
    // in *now and 0 is returned. Otherwise the read goes on beside the
    // caller, and when it ends `reply` is sent to `target` with the read's
    // number ("be:read", the one returned), its "status" (as
    // Backend::ClipboardRead's) and, when there is text, "text/plain" data
    // of type B_MIME_TYPE. Text longer than `limit` bytes is refused as it
    // arrives; the read is given up after `timeout` microseconds.
    struct TextRead {
        std::shared_ptr<const std::string> text;  // null: none
        status_t status = B_OK;
    };
    int32 ReadText(size_t limit, bigtime_t timeout, const BMessenger& target, const BMessage& reply, TextRead* now);
    // Gives a read up: no reply is sent for it once this returns (one sent
    // just before may still be queued; tell them by "be:read"). Any thread.
    void CancelRead(int32 read);
    // Reads still going on (for tests: none once their replies are sent).
    int32 ReadsInFlight() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

extern BClipboard* be_clipboard;
