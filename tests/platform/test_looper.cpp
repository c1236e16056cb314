// Loopers, handlers and messengers: ordering, targeting, locking across
// threads, the two ways of quitting, and the idleness the test driver relies on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Looper.h>
#include <LooperRegistry.h>
#include <Messenger.h>

namespace {

// A one-shot flag another thread can wait for.
class Event {
public:
    // The flag is never cleared, so a Wait that begins after Set returns at once. Notifying while
    // the mutex is held keeps a waiter from returning, and ending the life of an Event on its
    // stack, before notify_all has been called.
    void Set() {
        std::lock_guard<std::mutex> g(mutex);
        set = true;
        cv.notify_all();
    }
    // Returns the flag itself, so false means that ms milliseconds passed without a Set. The
    // predicate covers both a Set that came earlier and a spurious wakeup. Handlers that ignore
    // the result go on after five seconds at the latest, so a failed test does not hang there.
    bool Wait(int ms = 5000) {
        std::unique_lock<std::mutex> g(mutex);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return set; });
    }
    bool IsSet() {
        std::lock_guard<std::mutex> g(mutex);
        return set;
    }

private:
    std::mutex mutex;
    std::condition_variable cv;
    bool set = false;
};

// What the handlers saw, in order.
class Log {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> g(mutex);
        entries.push_back(entry);
        cv.notify_all();
    }
    // Returns a copy of everything logged so far: more than n entries if others came in meanwhile,
    // fewer if five seconds ran out. Comparing the result with an exact list therefore catches
    // both missing and extra entries.
    std::vector<std::string> WaitFor(size_t n) {
        std::unique_lock<std::mutex> g(mutex);
        cv.wait_for(g, std::chrono::seconds(5), [&] { return entries.size() >= n; });
        return entries;
    }
    size_t Size() {
        std::lock_guard<std::mutex> g(mutex);
        return entries.size();
    }

private:
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> entries;
};

// Turns a four-character constant back into text, highest byte first: 'msg1' is 0x6D736731, so the
// shifts 24, 16, 8 and 0 give "m", "s", "g" and "1".
std::string Code(uint32 what) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((what >> shift) & 0xff);
    return s;
}

class RecordingHandler : public BHandler {
public:
    RecordingHandler(const char* name, Log* newLog) : BHandler(name), log(newLog) {}
    void MessageReceived(BMessage* m) override { log->Add(std::string(Name()) + ":" + Code(m->what)); }

private:
    Log* log;
};

// Must be created with new, because Quit deletes the looper. The log and the event are borrowed
// and have to outlive it; either may be null.
class TestLooper : public BLooper {
public:
    explicit TestLooper(Log* newLog, Event* newDestroyed = nullptr)
        : BLooper("looper"), log(newLog), destroyed(newDestroyed) {}
    // Runs before the BLooper part is torn down, so the event marks that deletion has begun on
    // whichever thread does it.
    ~TestLooper() override {
        if (destroyed != nullptr) destroyed->Set();
    }
    // The hook runs before the entry is added. An entry in the log therefore shows that the hook
    // has returned, and a hook that blocks delays its own entry.
    void MessageReceived(BMessage* m) override {
        if (onMessage) onMessage(m);
        if (log != nullptr) log->Add(std::string(Name()) + ":" + Code(m->what));
    }
    bool QuitRequested() override { return allowQuit; }

    // Nothing guards this function object, and the looper's thread reads it for each message, so
    // it may not be replaced while the loop runs.
    std::function<void(BMessage*)> onMessage;  // set before Run
    std::atomic<bool> allowQuit{true};

private:
    Log* log;
    Event* destroyed;
};

// Ends a looper that is still running at the end of a test.
void QuitLocked(BLooper* looper) {
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

// Polls about once a millisecond, up to 5000 times. Two idle checks alone could both fall into
// gaps between messages, so the activity count must also be the same before and after them;
// otherwise the round is discarded.
bool WaitIdle() {
    for (int i = 0; i < 5000; i++) {
        uint64 before = platform::LooperRegistry::ActivityCount();
        if (platform::LooperRegistry::AllIdle() && platform::LooperRegistry::AllIdle() &&
            before == platform::LooperRegistry::ActivityCount())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(Looper, MessagesPostedBeforeRunWaitAndArriveInOrder) {
    Log log;
    auto* looper = new TestLooper(&log);
    for (uint32 what : {'aaaa', 'bbbb', 'cccc'})
        ASSERT_EQ(looper->PostMessage(what), B_OK);
    EXPECT_EQ(looper->CountQueued(), 3);
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_TRUE(platform::LooperRegistry::AllIdle());  // never run: idle with a full queue
    looper->Run();
    EXPECT_EQ(log.WaitFor(3), (std::vector<std::string>{"looper:aaaa", "looper:bbbb", "looper:cccc"}));
    QuitLocked(looper);
}

TEST(Looper, MessagesReachTheirHandler) {
    Log log;
    auto* looper = new TestLooper(&log);
    // These handlers live on the stack and two of them are still attached when the looper quits,
    // so the looper must not delete its handlers.
    RecordingHandler h("h", &log), preferred("pref", &log), stranger("stranger", &log);
    looper->AddHandler(&h);
    looper->AddHandler(&preferred);
    looper->SetPreferredHandler(&preferred);
    BMessage m('msg1');
    EXPECT_EQ(looper->PostMessage(&m, &h), B_OK);
    EXPECT_EQ(looper->PostMessage('msg2', nullptr), B_OK);  // null handler: the preferred one
    EXPECT_EQ(looper->PostMessage('msg3'), B_OK);           // no handler: the looper itself
    // The refused message is not queued, which is why five accepted or refused posts and one send
    // below leave four log entries.
    EXPECT_EQ(looper->PostMessage('msg4', &stranger), B_MISMATCHED_VALUES);
    EXPECT_EQ(BMessenger(&h).SendMessage('msg5'), B_OK);
    looper->Run();
    EXPECT_EQ(log.WaitFor(4), (std::vector<std::string>{"h:msg1", "pref:msg2", "looper:msg3", "h:msg5"}));
    QuitLocked(looper);
}

TEST(Looper, MessageToADeletedHandlerIsDropped) {
    Log log;
    auto* looper = new TestLooper(&log);
    auto* doomed = new RecordingHandler("doomed", &log);
    looper->AddHandler(doomed);
    looper->PostMessage('lost', doomed);
    BMessenger toDoomed(doomed);
    // One message is already queued for the handler at this point and another is sent after it is
    // gone; neither may reach the freed object.
    delete doomed;  // removes itself from the looper
    // The one handler left is the looper, which counts itself.
    EXPECT_EQ(looper->CountHandlers(), 1);
    toDoomed.SendMessage('lost');
    looper->PostMessage('last');
    looper->Run();
    EXPECT_EQ(log.WaitFor(1), (std::vector<std::string>{"looper:last"}));
    QuitLocked(looper);
    // WaitFor(1) returns at the first entry, so a stray message could still follow it. After Quit
    // the thread has ended and the count is final.
    EXPECT_EQ(log.Size(), 1u);
}

TEST(Looper, CurrentMessageAndThreadInsideHandler) {
    Event done;
    auto* looper = new TestLooper(nullptr);
    std::atomic<bool> ok{false};
    looper->onMessage = [&](BMessage* m) {
        int32 value = 0;
        // Computed on the looper's thread and stored before done is set, so the test thread reads
        // the finished result after its Wait.
        ok = looper->CurrentMessage() == m && m->FindInt32("v", &value) == B_OK && value == 42 &&
             looper_for_thread() == looper && looper->IsLocked();
        done.Set();
    };
    looper->Run();
    BMessage m('curr');
    m.AddInt32("v", 42);
    looper->PostMessage(&m);
    ASSERT_TRUE(done.Wait());
    EXPECT_TRUE(ok);
    EXPECT_EQ(looper_for_thread(), nullptr);
    QuitLocked(looper);
}

TEST(Looper, LockFromAnotherThreadWaitsForTheCurrentMessage) {
    Event inHandler, release;
    Log log;
    auto* looper = new TestLooper(&log);
    looper->onMessage = [&](BMessage* m) {
        if (m->what != 'slow') return;
        inHandler.Set();
        release.Wait();
    };
    looper->Run();
    looper->PostMessage('slow');
    ASSERT_TRUE(inHandler.Wait());
    // The timeout is in microseconds, so this gives up after 20 ms while the handler is still held
    // by release.
    EXPECT_EQ(looper->LockWithTimeout(20000), B_TIMED_OUT);
    // IsLocked asks about the calling thread: the looper's own thread holds the lock here, yet the
    // answer is false.
    EXPECT_FALSE(looper->IsLocked());
    release.Set();
    ASSERT_TRUE(looper->Lock());
    EXPECT_TRUE(looper->IsLocked());
    ASSERT_TRUE(looper->Lock());  // recursive
    // Undoes only the second of two nested locks; the looper stays locked until the matching
    // Unlock below.
    looper->Unlock();
    EXPECT_TRUE(looper->IsLocked());

    // While this thread holds the lock, nothing is handled.
    looper->PostMessage('held');
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The one entry is 'slow'. It must be there already, because Lock could succeed only after
    // that message was finished and logged.
    EXPECT_EQ(log.Size(), 1u);
    looper->Unlock();
    EXPECT_EQ(log.WaitFor(2).back(), "looper:held");
    QuitLocked(looper);
}

TEST(Looper, QuitFromOwnThreadDropsTheRestAndDeletesTheLooper) {
    Event destroyed;
    Log log;
    auto* looper = new TestLooper(&log, &destroyed);
    looper->onMessage = [&](BMessage* m) {
        if (m->what == 'quit') looper->Quit();
    };
    // Made before Run, since 'quit' is already due and the looper may be gone at any time
    // afterwards.
    BMessenger messenger(looper);
    looper->PostMessage('quit');
    looper->PostMessage('late');
    looper->Run();
    ASSERT_TRUE(destroyed.Wait());
    // 'quit' is logged although its hook called Quit: the call returns to the handler, and the
    // looper is deleted only after the handler is done.
    EXPECT_EQ(log.WaitFor(1), (std::vector<std::string>{"looper:quit"}));

    // The messenger outlives the looper safely.
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('gone'), B_BAD_PORT_ID);
    EXPECT_EQ(messenger.LockTarget(), nullptr);
    EXPECT_FALSE(messenger.WithLockedTarget([](BLooper*) { ADD_FAILURE() << "ran on a gone looper"; }));
    EXPECT_EQ(log.Size(), 1u);
}

TEST(Looper, QuitFromAnotherThreadWithTheLockHeld) {
    Event destroyed, handled;
    auto* looper = new TestLooper(nullptr, &destroyed);
    looper->onMessage = [&](BMessage*) { handled.Set(); };
    BMessenger messenger(looper);
    looper->Run();
    looper->PostMessage('once');
    ASSERT_TRUE(handled.Wait());
    ASSERT_TRUE(looper->Lock());
    looper->Quit();  // returns once the thread has ended and the object is gone
    // IsSet rather than Wait, because the deletion must be complete when Quit returns, not merely
    // soon after.
    EXPECT_TRUE(destroyed.IsSet());
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('gone'), B_BAD_PORT_ID);
}

TEST(Looper, QuitOfANeverRunLooperDeletesIt) {
    Event destroyed;
    auto* looper = new TestLooper(nullptr, &destroyed);
    looper->PostMessage('wait');
    ASSERT_TRUE(looper->Lock());
    // There is no thread to wait for, so the caller's Quit deletes the looper itself, along with
    // the message still queued.
    looper->Quit();
    EXPECT_TRUE(destroyed.IsSet());
}

TEST(Looper, QuitRequestedFalseKeepsItAlive) {
    Log log;
    auto* looper = new TestLooper(&log);
    looper->allowQuit = false;
    looper->Run();
    looper->PostMessage(B_QUIT_REQUESTED);
    looper->PostMessage('ping');
    // 'ping' was posted after the quit request, so its arrival shows that the loop went on. Being
    // the first entry, it also shows that the request went to QuitRequested and not to
    // MessageReceived.
    EXPECT_EQ(log.WaitFor(1), (std::vector<std::string>{"looper:ping"}));
    EXPECT_TRUE(BMessenger(looper).IsValid());

    // Agreeing later ends it through the same message.
    Event destroyed;
    auto* other = new TestLooper(nullptr, &destroyed);
    other->Run();
    other->PostMessage(B_QUIT_REQUESTED);
    // No QuitLocked for this looper: it deletes itself once QuitRequested has returned true, and
    // the pointer is dead from then on.
    EXPECT_TRUE(destroyed.Wait());
    QuitLocked(looper);
}

TEST(Looper, LockingAQuittingLooperFailsInsteadOfBlocking) {
    Event inHandler, release, destroyed;
    auto* looper = new TestLooper(nullptr, &destroyed);
    looper->onMessage = [&](BMessage*) {
        inHandler.Set();
        release.Wait();
        looper->Quit();
    };
    BMessenger messenger(looper);
    looper->Run();
    looper->PostMessage('quit');
    ASSERT_TRUE(inHandler.Wait());
    // Starts as true so that the check below passes only if the contender really stored a failure.
    std::atomic<bool> locked{true};
    // The thread may ask for the lock while the handler holds it, during Quit or after the
    // deletion. Each order must end in a null target, and none may leave join waiting.
    std::thread contender([&] { locked = messenger.LockTarget() != nullptr; });
    release.Set();
    contender.join();
    EXPECT_FALSE(locked);
    EXPECT_TRUE(destroyed.Wait());
}

// A looper whose timer fires a few times, as a window's pulse does.
class TimerLooper : public BLooper {
public:
    // Gives an absolute time, here 1 ms from now. Once three wakeups have fired, the infinite
    // timeout stops the timer, so the count stays at 3.
    bigtime_t NextWakeup() override { return fired < 3 ? system_time() + 1000 : B_INFINITE_TIMEOUT; }
    void WakeupReached() override {
        if (++fired == 3) done.Set();
    }
    std::atomic<int> fired{0};
    Event done;
};

TEST(Looper, TimedWakeups) {
    auto* looper = new TimerLooper;
    looper->Run();
    EXPECT_TRUE(looper->done.Wait());
    EXPECT_EQ(looper->fired, 3);
    QuitLocked(looper);
}

// Quit from a hook that runs between messages ends the loop as well.
TEST(Looper, QuitFromTheTimerHook) {
    class QuittingLooper : public BLooper {
    public:
        explicit QuittingLooper(Event* newDestroyed) : destroyed(newDestroyed) {}
        ~QuittingLooper() override { destroyed->Set(); }
        bigtime_t NextWakeup() override { return system_time() + 1000; }
        void WakeupReached() override { Quit(); }
        Event* destroyed;
    };
    Event destroyed;
    (new QuittingLooper(&destroyed))->Run();
    EXPECT_TRUE(destroyed.Wait());
}

TEST(Messenger, AddressesAndEquality) {
    Log log;
    auto* looper = new TestLooper(&log);
    RecordingHandler h("h", &log), loose("loose", &log);
    looper->AddHandler(&h);
    status_t result;
    BMessenger toLoose(&loose, nullptr, &result);
    EXPECT_EQ(result, B_BAD_HANDLER);
    EXPECT_FALSE(toLoose.IsValid());
    EXPECT_EQ(toLoose.SendMessage('none'), B_BAD_PORT_ID);

    BMessenger toH(&h), toH2(&h), toLooper(looper), toPreferred(nullptr, looper);
    EXPECT_TRUE(toH == toH2);
    EXPECT_FALSE(toH == toLooper);
    // The two differ as addresses, one naming the looper and one its preferred handler, even
    // though both lead to the looper while no preferred handler is set.
    EXPECT_FALSE(toLooper == toPreferred);
    BLooper* target = nullptr;
    EXPECT_EQ(toH.Target(&target), &h);
    EXPECT_EQ(target, looper);

    looper->Run();
    EXPECT_TRUE(toLooper.WithLockedTarget([&](BLooper* l) { EXPECT_TRUE(l->IsLocked()); }));
    EXPECT_FALSE(looper->IsLocked());
    toPreferred.SendMessage('pref');  // no preferred handler: the looper itself
    EXPECT_EQ(log.WaitFor(1), (std::vector<std::string>{"looper:pref"}));
    looper->RemoveHandler(&h);
    QuitLocked(looper);
}

TEST(LooperRegistry, IdleWhenWaitingAndBusyWhileHandling) {
    Event inHandler, release;
    auto* looper = new TestLooper(nullptr);
    looper->onMessage = [&](BMessage*) {
        inHandler.Set();
        release.Wait();
    };
    looper->Run();
    EXPECT_TRUE(WaitIdle());
    looper->PostMessage('work');
    // Needs no waiting: the handler cannot finish before release is set, so the message counts as
    // work at whatever stage it is.
    EXPECT_FALSE(platform::LooperRegistry::AllIdle());  // queued, or being handled
    ASSERT_TRUE(inHandler.Wait());
    EXPECT_FALSE(platform::LooperRegistry::AllIdle());
    release.Set();
    EXPECT_TRUE(WaitIdle());

    // Counts as work that belongs to no looper. Each AddBusy needs its RemoveBusy, or AllIdle
    // stays false.
    platform::LooperRegistry::AddBusy();
    EXPECT_FALSE(platform::LooperRegistry::AllIdle());
    platform::LooperRegistry::RemoveBusy();
    EXPECT_TRUE(platform::LooperRegistry::AllIdle());
    QuitLocked(looper);
}

// A modal wait (an alert's Go) on one looper, while another looper blocks on
// the first one's lock: both count as idle, so a test can answer the alert.
// The answer makes the waiter busy at once, before it has run again.
TEST(LooperRegistry, ModalWaitAndLockChainsCountAsIdle) {
    auto signal = std::make_shared<platform::IdleSignal>();
    Event answered, release, otherLocked;
    auto* modal = new TestLooper(nullptr);
    modal->onMessage = [&](BMessage* m) {
        if (m->what != 'modl') return;
        signal->Wait();
        answered.Set();
        // Holds the modal looper inside its handler after the answer, so that the busy check
        // following answered cannot come too late.
        release.Wait();
    };
    auto* other = new TestLooper(nullptr);
    other->onMessage = [&](BMessage*) {
        // Blocks for as long as the 'modl' handler runs, since a looper stays locked while it
        // handles a message.
        if (modal->Lock()) {
            otherLocked.Set();
            modal->Unlock();
        }
    };
    modal->Run();
    other->Run();
    modal->PostMessage('modl');
    modal->PostMessage('next');  // waits in the queue during the modal wait
    EXPECT_TRUE(WaitIdle());
    other->PostMessage('lock');
    EXPECT_TRUE(WaitIdle()) << platform::LooperRegistry::Describe();
    EXPECT_FALSE(otherLocked.IsSet());

    signal->Signal();
    EXPECT_FALSE(platform::LooperRegistry::AllIdle());
    ASSERT_TRUE(answered.Wait());
    EXPECT_FALSE(platform::LooperRegistry::AllIdle());
    release.Set();
    EXPECT_TRUE(otherLocked.Wait());
    EXPECT_TRUE(WaitIdle());
    // This looper goes first because its hook uses the pointer to modal.
    QuitLocked(other);
    QuitLocked(modal);
}

// A mouse-tracking loop that found nothing to take is idle until input for it
// is queued; other messages queued meanwhile do not keep it busy.
TEST(LooperRegistry, TrackingLoopIdleUntilMatchingInput) {
    class Tracker : public BLooper {
    public:
        void MessageReceived(BMessage* m) override {
            if (m->what != B_MOUSE_DOWN) return;
            // The same test decides what the loop takes and what ends its idleness, so whatever
            // wakes it is also something it will take.
            auto isMouse = [](const BMessage& q) { return q.what == B_MOUSE_MOVED || q.what == B_MOUSE_UP; };
            for (;;) {
                std::unique_ptr<BMessage> input = TakeQueuedMessage(isMouse);
                // Mouse down starts the loop, 'othr' stays in the queue untouched, one move raises
                // moves to 1, and mouse up breaks out. Only then can 'othr' be delivered, and
                // MessageReceived ignores it.
                if (input && input->what == B_MOUSE_UP) break;
                if (input)
                    moves++;
                else
                    platform::LooperRegistry::MarkTrackingIdle(isMouse);
                // Half a millisecond between polls keeps the loop from spinning. An empty round
                // marks the looper idle again each time.
                snooze(500);
            }
            done.Set();
        }
        std::atomic<int> moves{0};
        Event done;
    };
    auto* tracker = new Tracker;
    tracker->Run();
    tracker->PostMessage(B_MOUSE_DOWN);
    EXPECT_TRUE(WaitIdle());
    tracker->PostMessage('othr');
    EXPECT_TRUE(WaitIdle());
    tracker->PostMessage(B_MOUSE_MOVED);
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(tracker->moves, 1);
    tracker->PostMessage(B_MOUSE_UP);
    EXPECT_TRUE(tracker->done.Wait());
    EXPECT_TRUE(WaitIdle());
    QuitLocked(tracker);
}

}  // namespace
