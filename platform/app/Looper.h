// A thread with a FIFO message queue. Messages are handled one at a time,
// with the looper locked, by the handler they were posted to.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <Handler.h>
#include <Message.h>
#include <OS.h>
#include <SupportDefs.h>

class BMessenger;
struct LooperState;  // queue, lock and thread; in LooperState.h
namespace platform {
struct QueuedMessage;
}

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr);
    ~BLooper() override;

    // Starts the looper's thread. A looper is not locked by its constructor; a
    // caller holding the lock keeps it, and the thread waits for its Unlock.
    virtual thread_id Run();
    // From the looper's own thread: stops after the current message, deletes
    // the looper. From another thread: the caller must hold the lock; the
    // looper's thread is told to stop and the object is deleted once it has.
    virtual void Quit();
    virtual bool QuitRequested();

    // Without a handler the message goes to the looper itself; with a null
    // handler to the preferred handler (or the looper when there is none). A
    // handler must belong to this looper (else B_MISMATCHED_VALUES). A looper
    // that is quitting or gone refuses with B_BAD_PORT_ID.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);  // copied; the caller keeps it
    status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
    status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;

    // Recursive; may be called from any thread. Lock fails (false) once the
    // looper is gone or quitting.
    bool Lock();
    void Unlock();
    bool IsLocked() const;  // by the calling thread
    status_t LockWithTimeout(bigtime_t timeout);

    BMessage* CurrentMessage() const;  // the message being handled, or null
    BMessage* DetachCurrentMessage();

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    thread_id Thread() const;
    bool IsRunning() const;  // Run was called and the loop has not ended

    // Number of queued messages not yet handled.
    int32 CountQueued() const;

protected:
    // Called on the looper's thread when its queue is empty, before it blocks
    // for the next message; windows draw their pending updates here.
    virtual void QueueEmptied();
    // Called on the looper's thread after each message is handled.
    virtual void MessageHandled();
    // Wakes the looper's thread without a message (it runs QueueEmptied).
    void Wake();

    // A timer for the loop: the absolute system_time() at which the looper wants
    // WakeupReached() called if no message came first, or B_INFINITE_TIMEOUT.
    // Asked with the looper locked each time the queue has run empty.
    virtual bigtime_t NextWakeup();
    virtual void WakeupReached();

    // From the looper's thread: removes and returns the oldest queued message
    // that match accepts, or null; never blocks. Ends a MarkTrackingIdle mark.
    std::unique_ptr<BMessage> TakeQueuedMessage(const std::function<bool(const BMessage&)>& match);
    // From the looper's thread, inside a message: waits up to timeout (µs) for
    // the next queued message and takes it out of the queue; null on timeout or
    // when the looper is told to stop. The looper counts as idle while it waits.
    // handler, if given, receives the handler the message was posted to.
    std::unique_ptr<BMessage> WaitForMessage(bigtime_t timeout, BHandler** handler = nullptr);
    // From a thread that holds the looper (its own, or one that locked it):
    // waits up to timeout (µs) until a queued message is one that match
    // accepts or the looper is woken (B_OK), or the time passes (B_TIMED_OUT);
    // takes nothing. Meanwhile the looper counts as idle while nothing queued
    // matches, and a caller that is another looper's thread counts as idle.
    // B_BAD_PORT_ID at once when the looper is told to stop.
    status_t WaitForQueued(const std::function<bool(const BMessage&)>& match, bigtime_t timeout);
    // From the looper's thread: runs handle, and what it posts to this looper
    // meanwhile goes to the front of the queue, in the order posted, rather
    // than behind messages already waiting. A window handles input so: the
    // command of a shortcut runs before the keys typed after it.
    void PostsFirst(const std::function<void()>& handle);
    // From the looper's thread or one that holds it: puts messages (each with
    // its handler, null for the preferred one) at the front of the queue, in
    // the order given, before everything waiting.
    void QueueFirst(std::vector<std::pair<std::unique_ptr<BMessage>, BHandler*>> messages);

private:
    friend class BMessenger;
    friend class BApplication;
    std::shared_ptr<LooperState> state;  // shared with messengers
    std::vector<BHandler*> handlers;     // not owned; the looper itself first
    BHandler* preferred = nullptr;       // not owned
    bool deleteWhenQuit = true;          // the application object is deleted by main instead

    // Starts the thread; afterLoop runs on it once the loop has ended.
    thread_id StartThread(std::function<void()> afterLoop);
    void Loop();
    void QueueFirst(std::deque<platform::QueuedMessage> messages);
    BHandler* ResolveTarget(uint64 target);
    status_t Post(const BMessage& message, BHandler* handler, bool toPreferred);
};

// The looper of the calling thread's current message, or null.
BLooper* looper_for_thread();

namespace platform {

// Work in progress that no message queue shows (a task on a worker thread):
// while any is noted, the loopers are not idle, so a test that waits for
// idleness waits for it too. Each add is matched by one remove; any thread.
void add_busy();
void remove_busy();

}  // namespace platform
