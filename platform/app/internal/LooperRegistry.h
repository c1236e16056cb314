// Knows every looper of the process, so a test can wait until the whole
// application is idle without sleeping: every running looper blocked on an
// empty queue or inside a marked modal or tracking wait, and nothing busy.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include <Message.h>
#include <OS.h>
#include <SupportDefs.h>

struct LooperState;

namespace platform {

class LooperRegistry {
public:
    // True when every running looper is idle (see above) and no busy mark is
    // held. A looper that was never run counts as idle even with queued messages;
    // so does one blocked on a lock held by an idle looper.
    static bool AllIdle();
    // Grows on every post, every handled message and every change of a marked
    // wait; idle twice with the same count means the application is settled.
    static uint64 ActivityCount();
    static void NoteActivity();

    // Work in progress that no queue shows (a redraw still to be presented).
    static void AddBusy();
    static void RemoveBusy();

    // One line per looper with what it is doing; for reports of a hung test.
    static std::string Describe();

    // Until the calling looper takes a message with TakeQueuedMessage or ends its
    // current message, it counts as idle while no queued message matches wakesOn.
    // A GetMouse tracking loop calls this when it found nothing to take.
    static void MarkTrackingIdle(std::function<bool(const BMessage&)> wakesOn);

    // Placed around a blocking wait on the calling looper's thread (a modal
    // alert, a menu's tracking): the looper counts as idle while it lives, even
    // with messages queued, which wait until it returns. Whoever ends the wait
    // should call Wake() before waking the thread, so the looper counts as busy
    // from that moment; IdleSignal does both.
    class ScopedIdleWait {
    public:
        ScopedIdleWait();
        ~ScopedIdleWait();
        ScopedIdleWait(const ScopedIdleWait&) = delete;
        ScopedIdleWait& operator=(const ScopedIdleWait&) = delete;
        void Wake();  // any thread, while the object lives

    private:
        LooperState* state;  // the waiting looper's, or null off a looper thread
        bool woken = false;  // guarded by the state's mutex
    };
};

// What a modal wait blocks on: an alert's answer, a menu's choice. While a
// looper's thread blocks in Wait the looper counts as idle; Signal makes it
// busy again at once, so the test driver never sees a false idle moment
// between the answer and the waiter running. Share it (std::shared_ptr) when
// the signalling side may outlive the waiter or the other way round.
class IdleSignal {
public:
    // Any thread. Remembered until a Wait consumes it.
    void Signal();
    // True when signalled (the signal is consumed), false when the timeout in
    // microseconds passes first.
    bool Wait(bigtime_t timeout = B_INFINITE_TIMEOUT);

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    LooperRegistry::ScopedIdleWait* waiting = nullptr;  // guarded by mutex
};

}  // namespace platform
