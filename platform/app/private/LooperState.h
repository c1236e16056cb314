// The shared state of one looper: its queue, its lock and its thread. Held by
// the looper and, weakly, by every messenger aimed at it, so a messenger can
// tell that its looper is gone. Internal to the application kit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <Message.h>
#include <OS.h>

class BLooper;
class BHandler;

namespace platform {

struct QueuedMessage {
    std::unique_ptr<BMessage> message;
    uint64 target = 0;  // handler token; 0: the looper's preferred handler
};

// Handlers are addressed by token, never by pointer, so a message to a handler
// deleted while the message waited is dropped instead of delivered to freed memory.
uint64 handler_token(const BHandler* handler);
BHandler* handler_for_token(uint64 token);

}  // namespace platform

struct LooperState {
    std::mutex mutex;                      // guards the fields below, except current (the looper thread's own)
    std::condition_variable queueChanged;  // a message, a stop or a wake-up
    std::condition_variable lockReleased;

    BLooper* looper = nullptr;  // null once the object is destroyed
    std::string name;           // for diagnostics
    std::deque<platform::QueuedMessage> queue;
    std::unique_ptr<BMessage> current;  // the message being handled (looper thread only)

    std::thread thread;
    std::thread::id threadId;
    thread_id id = -1;
    bool started = false;        // Run was called
    bool ended = false;          // the loop is over
    bool stop = false;           // told to stop by another thread
    bool quitRequested = false;  // Quit from its own thread: end after this message
    bool quitting = false;       // locking fails from now on
    bool wakeRequested = false;
    // While the looper's thread handles input, what it posts to itself is
    // gathered here and then put at the front of the queue (BLooper::PostsFirst).
    std::deque<platform::QueuedMessage>* postsFirst = nullptr;

    // The recursive lock.
    std::thread::id owner;
    int32 lockCount = 0;

    // What the test driver's idleness check reads.
    bool waitingForMessage = false;                        // blocked on an empty queue
    std::atomic<LooperState*> waitingOnLock{nullptr};      // blocked acquiring that looper's lock (set under its mutex)
    int32 idleWaits = 0;                                   // inside marked waits not yet woken
    std::function<bool(const BMessage&)> trackingWakesOn;  // set while a tracking loop found nothing

    // Takes the lock for the calling thread; false when the looper is quitting
    // or the deadline passes (then *timedOut is set).
    bool Acquire(std::unique_lock<std::mutex>& guard, bigtime_t deadline = B_INFINITE_TIMEOUT,
                 bool* timedOut = nullptr);
    void ReleaseAll();  // with the mutex held
    bool HeldByCaller() const { return lockCount > 0 && owner == std::this_thread::get_id(); }
    status_t Post(std::unique_ptr<BMessage> message, uint64 target);
};

namespace platform {
// The state of the looper whose thread is calling, or null.
LooperState* current_looper_state();
void set_current_looper_state(LooperState* state, BLooper* looper);
// Registry of live loopers, for the idleness check.
void register_looper_state(LooperState* state);
void unregister_looper_state(LooperState* state);
// Waits until every looper that ever ran, except, has been destroyed (threads
// that quit on their own finish deleting themselves); false on timeout.
bool wait_for_looper_threads(const LooperState* except, bigtime_t timeout);
}  // namespace platform
