// A thread with a FIFO message queue. Messages are handled one at a time,
// with the looper locked, by the handler they were posted to.
#pragma once

#include <memory>

#include <Handler.h>
#include <Message.h>
#include <SupportDefs.h>

class BMessenger;
struct LooperState;  // queue, lock and thread; in Looper.cpp

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr);
    ~BLooper() override;

    // Starts the looper's thread (unlocks the looper if the caller holds it).
    virtual thread_id Run();
    // From the looper's own thread: stops after the current message, deletes
    // the looper. From another thread: the caller must hold the lock; the
    // looper's thread is told to stop and the object is deleted once it has.
    virtual void Quit();
    virtual bool QuitRequested();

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

private:
    friend class BMessenger;
    friend class LooperRegistry;
    std::shared_ptr<LooperState> state;  // shared with messengers
    void Loop();
};

// The looper of the calling thread's current message, or null.
BLooper* looper_for_thread();
