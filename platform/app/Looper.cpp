/*
 * Runs a message loop on its own thread, with two levels of locking over one shared state. The
 * state's mutex is held briefly and guards the queue and the flags; the looper lock, a count and
 * an owner kept under that mutex, is held while a message or an idle hook runs. A post appends to
 * the queue and wakes the loop, which takes the looper lock, removes the front message, finds its
 * handler by token and dispatches it. Quitting sets flags that the loop checks between these
 * steps. The state is reference counted, so it can outlive the looper object.
 */
#include "Looper.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <optional>

#include "AppDefs.h"
#include "LooperRegistry.h"
#include "LooperState.h"

namespace {

std::atomic<thread_id> nextThreadId{1};
thread_local BLooper* currentLooper = nullptr;

std::chrono::steady_clock::time_point TimePoint(bigtime_t t) {
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(t));
}

// Waits on cv until pred or the absolute deadline; false on timeout.
template <typename Pred>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& g, bigtime_t deadline, Pred pred) {
    // Waits without a deadline here, so the infinite value is never converted to a clock time.
    if (deadline == B_INFINITE_TIMEOUT) {
        cv.wait(g, pred);
        return true;
    }
    return cv.wait_until(g, TimePoint(deadline), pred);
}

bigtime_t DeadlineAfter(bigtime_t timeout) {
    if (timeout == B_INFINITE_TIMEOUT) return B_INFINITE_TIMEOUT;
    bigtime_t now = system_time();
    // Compares before adding, so the sum cannot overflow: with now = 1000, a timeout of
    // B_INFINITE_TIMEOUT - 500 exceeds B_INFINITE_TIMEOUT - 1000 and becomes infinite.
    return timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
}

}  // namespace

// ---- LooperState

bool LooperState::Acquire(std::unique_lock<std::mutex>& g, bigtime_t deadline, bool* timedOut) {
    // The caller passes g locked and gets it back locked, but the wait below lets go of the mutex,
    // so whatever it read from the state before may have changed.
    std::thread::id me = std::this_thread::get_id();
    if (lockCount > 0 && owner == me) {  // recursive; the owner may relock even while quitting
        lockCount++;
        return true;
    }
    LooperState* waiter = platform::current_looper_state();
    auto free = [&] { return quitting || stop || lockCount == 0; };
    if (!free()) {
        // Lets the idle check follow the chain: a looper blocked here counts as idle when the
        // lock's holder is an idle looper.
        if (waiter != nullptr) waiter->waitingOnLock = this;
        bool ok = WaitUntil(lockReleased, g, deadline, free);
        if (waiter != nullptr) waiter->waitingOnLock = nullptr;
        if (!ok) {
            if (timedOut != nullptr) *timedOut = true;
            return false;
        }
    }
    // The wait also ends when the looper is quitting or told to stop, and then the lock is not
    // granted even if it is free.
    if (quitting || stop) return false;
    owner = me;
    lockCount = 1;
    return true;
}

void LooperState::ReleaseAll() {
    // Drops all recursion levels at once. The mutex must be held by the caller.
    lockCount = 0;
    owner = std::thread::id();
    lockReleased.notify_all();
}

status_t LooperState::Post(std::unique_ptr<BMessage> message, uint64 target) {
    {
        std::lock_guard<std::mutex> g(mutex);
        if (quitting || looper == nullptr) return B_BAD_PORT_ID;
        // Only posts from the looper's own thread are diverted while PostsFirst gathers; those of
        // other threads still go to the back of the queue.
        if (postsFirst != nullptr && std::this_thread::get_id() == threadId) {
            postsFirst->push_back(platform::QueuedMessage{std::move(message), target});
            return B_OK;
        }
        queue.push_back(platform::QueuedMessage{std::move(message), target});
        queueChanged.notify_all();
    }
    platform::LooperRegistry::NoteActivity();
    return B_OK;
}

// ---- BLooper

BLooper::BLooper(const char* name) : BHandler(name), state(std::make_shared<LooperState>()) {
    state->looper = this;
    state->name = Name();
    // The looper is its own first handler, so a message posted to the looper itself passes the
    // ownership check in Post.
    BHandler::looper = this;
    handlers.push_back(this);
    // Comes last, since another thread may read the name and flags through the registry as soon as
    // the state is listed.
    platform::register_looper_state(state.get());
}

BLooper::~BLooper() {
    std::shared_ptr<LooperState> s = state;
    std::thread orphan;
    {
        std::unique_lock<std::mutex> g(s->mutex);
        s->looper = nullptr;
        s->quitting = true;
        // Deleted while its thread still runs (not through Quit): stop it first.
        if (s->thread.joinable() && s->thread.get_id() != std::this_thread::get_id()) {
            s->stop = true;
            // The thread is moved out here but joined after the mutex is released, because the
            // loop needs the mutex to notice the stop and end.
            orphan = std::move(s->thread);
        } else if (s->thread.joinable()) {
            s->thread.detach();
        }
        s->queueChanged.notify_all();
        s->lockReleased.notify_all();
    }
    if (orphan.joinable()) orphan.join();
    {
        std::lock_guard<std::mutex> g(s->mutex);
        s->queue.clear();
        s->current.reset();
    }
    // The registry takes its own mutex first and a state's second, so s->mutex must not be held
    // here or the two could deadlock.
    platform::unregister_looper_state(s.get());
    // Handlers are not owned and live on without a looper. The list includes the looper itself, so
    // the base destructor finds a null pointer and does not call RemoveHandler.
    for (BHandler* h : handlers)
        h->looper = nullptr;
    if (currentLooper == this) currentLooper = nullptr;
}

thread_id BLooper::Run() { return StartThread(nullptr); }

thread_id BLooper::StartThread(std::function<void()> afterLoop) {
    std::shared_ptr<LooperState> s = state;
    std::lock_guard<std::mutex> g(s->mutex);
    // A second call starts nothing and returns the id of the first.
    if (s->started) return s->id;
    s->started = true;
    s->id = nextThreadId++;
    // The thread takes the state's mutex first, so it sees s->thread assigned.
    s->thread = std::thread([this, s, afterLoop = std::move(afterLoop)] {
        Loop();
        if (afterLoop) afterLoop();
        platform::set_current_looper_state(nullptr, nullptr);
        currentLooper = nullptr;
        bool deleteSelf;
        {
            std::lock_guard<std::mutex> hold(s->mutex);
            // Stopped by another thread: that thread joins and deletes.
            deleteSelf = !s->stop && deleteWhenQuit && s->looper != nullptr;
            // A thread cannot join itself. Once detached it is no longer joinable, so the
            // destructor, which runs on this same thread, leaves it alone.
            if (deleteSelf) s->thread.detach();
        }
        if (deleteSelf) delete this;
    });
    s->threadId = s->thread.get_id();
    platform::LooperRegistry::NoteActivity();
    return s->id;
}

void BLooper::Loop() {
    std::shared_ptr<LooperState> s = state;
    currentLooper = this;
    platform::set_current_looper_state(s.get(), this);
    std::unique_lock<std::mutex> g(s->mutex);
    for (;;) {
        if (s->stop) break;
        if (s->queue.empty()) {
            // Idle work (a window draws here) and the timer, with the looper locked.
            s->wakeRequested = false;
            if (!s->Acquire(g)) break;
            // The hooks run under the looper lock but without the mutex, so they can post, wake or
            // relock this looper without deadlock.
            g.unlock();
            QueueEmptied();
            bigtime_t deadline = NextWakeup();
            g.lock();
            s->ReleaseAll();
            if (s->quitRequested) break;  // Quit called from the hook
            s->waitingForMessage = true;
            // The condition is tested before sleeping, so a message or a Wake that came during the
            // hooks ends the wait at once.
            bool woken = WaitUntil(s->queueChanged, g, deadline,
                                   [&] { return !s->queue.empty() || s->stop || s->wakeRequested; });
            s->waitingForMessage = false;
            // Only a deadline that passed with nothing queued counts as the timer. A message that
            // arrives just in time is handled first, and the deadline is asked for again when the
            // queue next runs empty.
            if (!woken && s->queue.empty() && !s->stop) {
                if (!s->Acquire(g)) break;
                g.unlock();
                WakeupReached();
                g.lock();
                s->ReleaseAll();
                if (s->quitRequested) break;
            }
            // Goes round again, so that after a wake or the timer QueueEmptied runs and the next
            // deadline is asked for afresh.
            continue;
        }

        // Locked before the message leaves the queue, so a message is never in
        // limbo while another thread holds the looper.
        if (!s->Acquire(g)) break;
        // Acquire may have waited without the mutex, and the thread that held the looper may have
        // taken the message meanwhile.
        if (s->queue.empty()) {
            s->ReleaseAll();
            continue;
        }
        platform::QueuedMessage entry = std::move(s->queue.front());
        s->queue.pop_front();
        g.unlock();

        s->current = std::move(entry.message);
        // A message whose handler is gone is dropped without dispatch, yet MessageHandled still
        // runs for it.
        if (BHandler* handler = ResolveTarget(entry.target)) DispatchMessage(s->current.get(), handler);
        MessageHandled();
        s->current.reset();
        platform::LooperRegistry::NoteActivity();

        g.lock();
        // A tracking mark set while handling this message must not make the looper look idle
        // during the next one.
        s->trackingWakesOn = nullptr;
        s->ReleaseAll();
        if (s->quitRequested) break;
    }
    // The end: nobody may lock the looper from now on; what is still queued is dropped.
    s->quitting = true;
    s->ended = true;
    // Moved out so that the dropped messages are destroyed after the mutex is released, when this
    // function returns.
    std::deque<platform::QueuedMessage> dropped = std::move(s->queue);
    s->queue.clear();
    s->ReleaseAll();
    s->queueChanged.notify_all();
    g.unlock();
    platform::LooperRegistry::NoteActivity();
}

BHandler* BLooper::ResolveTarget(uint64 target) {
    // The preferred handler is looked up on delivery, not on posting, so a change made while the
    // message waits in the queue applies to it.
    if (target == 0) return preferred != nullptr ? preferred : this;
    BHandler* h = platform::handler_for_token(target);
    return h != nullptr && h->Looper() == this ? h : nullptr;  // gone or moved: dropped
}

void BLooper::Quit() {
    std::shared_ptr<LooperState> s = state;
    std::unique_lock<std::mutex> g(s->mutex);
    if (s->started && !s->ended && std::this_thread::get_id() == s->threadId) {
        // The object must survive the handler or hook that called this, so nothing is deleted
        // here; the thread deletes the looper after Loop returns, if deleteWhenQuit is set.
        s->quitRequested = true;  // the loop ends after the current message
        return;
    }
    if (!s->started || s->ended) {
        // Never ran (a window never shown) or already over: nothing to stop.
        s->quitting = true;
        s->ReleaseAll();
        g.unlock();
        if (deleteWhenQuit) delete this;
        return;
    }
    // From another thread, which should hold the lock; take it if it does not.
    if (!s->HeldByCaller() && !s->Acquire(g)) return;  // already quitting elsewhere
    s->stop = true;
    s->quitting = true;
    // Gives up the caller's lock at all levels, so that a loop waiting in Acquire wakes, sees the
    // stop and ends.
    s->ReleaseAll();
    s->queueChanged.notify_all();
    // Taken out under the mutex, so the destructor finds no thread to join. The join itself runs
    // without the mutex, which the ending loop still needs.
    std::thread t = std::move(s->thread);
    g.unlock();
    if (t.joinable()) t.join();
    // Since stop is set, the looper's thread does not delete the object itself; that falls to this
    // thread after the join.
    if (deleteWhenQuit) delete this;
}

bool BLooper::QuitRequested() { return true; }

status_t BLooper::Post(const BMessage& message, BHandler* handler, bool toPreferred) {
    // Target 0 means the preferred handler, or the looper when there is none. The overloads set
    // toPreferred exactly when the handler is null, so the check below never follows a null
    // pointer.
    uint64 target = 0;
    if (!toPreferred) {
        if (handler->Looper() != this) return B_MISMATCHED_VALUES;
        target = platform::handler_token(handler);
    }
    return state->Post(std::make_unique<BMessage>(message), target);
}

status_t BLooper::PostMessage(uint32 command) { return Post(BMessage(command), this, false); }

status_t BLooper::PostMessage(BMessage* message) {
    if (message == nullptr) return B_BAD_VALUE;
    return Post(*message, this, false);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler*) {
    return Post(BMessage(command), handler, handler == nullptr);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler*) {
    if (message == nullptr) return B_BAD_VALUE;
    return Post(*message, handler, handler == nullptr);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler) {
    // A quit request sent to another handler is an ordinary message. QuitRequested can refuse by
    // returning false, and the looper then carries on.
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested()) Quit();
        return;
    }
    handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message) { BHandler::MessageReceived(message); }

bool BLooper::Lock() {
    // Holds the state alive through the wait: the looper may be deleted meanwhile, and g must
    // still have a mutex to unlock.
    std::shared_ptr<LooperState> s = state;
    std::unique_lock<std::mutex> g(s->mutex);
    return s->Acquire(g);
}

void BLooper::Unlock() {
    std::shared_ptr<LooperState> s = state;
    std::lock_guard<std::mutex> g(s->mutex);
    assert(s->HeldByCaller() && "Unlock without Lock");
    if (!s->HeldByCaller()) return;
    // Each Lock needs its own Unlock: after two Locks the first Unlock takes the count from 2 to 1
    // and the looper stays locked.
    if (--s->lockCount == 0) s->ReleaseAll();
}

bool BLooper::IsLocked() const {
    std::lock_guard<std::mutex> g(state->mutex);
    return state->HeldByCaller();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout) {
    std::shared_ptr<LooperState> s = state;
    std::unique_lock<std::mutex> g(s->mutex);
    bool timedOut = false;
    if (s->Acquire(g, DeadlineAfter(timeout), &timedOut)) return B_OK;
    // Tells a lock that stayed taken until the deadline from a looper that is quitting, which
    // fails without waiting out the time.
    return timedOut ? B_TIMED_OUT : B_BAD_VALUE;
}

BMessage* BLooper::CurrentMessage() const { return state->current.get(); }

// The caller now owns the message. The loop's later reset finds nothing to free, and
// CurrentMessage returns null from here on.
BMessage* BLooper::DetachCurrentMessage() { return state->current.release(); }

void BLooper::AddHandler(BHandler* handler) {
    if (handler == nullptr || handler->looper == this) return;
    // A handler has one looper at a time. Messages for it still queued at the old one are dropped
    // on delivery, as ResolveTarget finds that it moved.
    if (handler->looper != nullptr) handler->looper->RemoveHandler(handler);
    handler->looper = this;
    handlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler) {
    if (handler == nullptr || handler == this || handler->looper != this) return false;
    for (size_t i = 0; i < handlers.size(); i++)
        if (handlers[i] == handler) {
            handlers.erase(handlers.begin() + i);
            break;
        }
    handler->looper = nullptr;
    if (preferred == handler) preferred = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const { return int32(handlers.size()); }

BHandler* BLooper::HandlerAt(int32 index) const {
    return index >= 0 && index < CountHandlers() ? handlers[index] : nullptr;
}

BHandler* BLooper::PreferredHandler() const { return preferred; }

void BLooper::SetPreferredHandler(BHandler* handler) {
    // A handler of another looper clears the choice, just as null does.
    preferred = handler != nullptr && handler->Looper() == this ? handler : nullptr;
}

thread_id BLooper::Thread() const {
    std::lock_guard<std::mutex> g(state->mutex);
    return state->started && !state->ended ? state->id : B_ERROR;
}

bool BLooper::IsRunning() const {
    std::lock_guard<std::mutex> g(state->mutex);
    return state->started && !state->ended;
}

int32 BLooper::CountQueued() const {
    std::lock_guard<std::mutex> g(state->mutex);
    return int32(state->queue.size());
}

void BLooper::QueueEmptied() {}
void BLooper::MessageHandled() {}

void BLooper::Wake() {
    std::lock_guard<std::mutex> g(state->mutex);
    // The flag makes the wake last: if the thread is busy now, it is seen at a later wait or
    // cleared just before QueueEmptied runs, which is what the wake asks for.
    state->wakeRequested = true;
    state->queueChanged.notify_all();
}

bigtime_t BLooper::NextWakeup() { return B_INFINITE_TIMEOUT; }
void BLooper::WakeupReached() {}

void BLooper::PostsFirst(const std::function<void()>& handle) {
    std::deque<platform::QueuedMessage> gathered;
    std::deque<platform::QueuedMessage>* outer;
    {
        std::lock_guard<std::mutex> g(state->mutex);
        // The outer target is saved so that calls can nest; it is put back before the gathered
        // messages are queued, which then land in the outer gathering.
        outer = state->postsFirst;
        state->postsFirst = &gathered;
    }
    // Runs without the mutex, because Post takes it. With K waiting, a handle that posts A and
    // then B leaves the queue as A, B, K.
    handle();
    {
        std::lock_guard<std::mutex> g(state->mutex);
        state->postsFirst = outer;
    }
    QueueFirst(std::move(gathered));
}

void BLooper::QueueFirst(std::vector<std::pair<std::unique_ptr<BMessage>, BHandler*>> messages) {
    std::deque<platform::QueuedMessage> queued;
    for (auto& [message, handler] : messages)
        queued.push_back(platform::QueuedMessage{std::move(message), handler ? platform::handler_token(handler) : 0});
    QueueFirst(std::move(queued));
}

void BLooper::QueueFirst(std::deque<platform::QueuedMessage> messages) {
    if (messages.empty()) return;
    {
        std::lock_guard<std::mutex> g(state->mutex);
        if (state->quitting || state->looper == nullptr) return;
        if (state->postsFirst != nullptr && std::this_thread::get_id() == state->threadId) {
            // Inside an outer gathering: ahead of what it gathered later.
            for (auto& m : messages)
                state->postsFirst->push_back(std::move(m));
        } else {
            // Inserted as one range, which keeps the given order; pushing them to the front one by
            // one would reverse it.
            state->queue.insert(state->queue.begin(), std::make_move_iterator(messages.begin()),
                                std::make_move_iterator(messages.end()));
        }
        state->queueChanged.notify_all();
    }
    platform::LooperRegistry::NoteActivity();
}

std::unique_ptr<BMessage> BLooper::TakeQueuedMessage(const std::function<bool(const BMessage&)>& match) {
    std::unique_ptr<BMessage> taken;
    {
        std::lock_guard<std::mutex> g(state->mutex);
        // match runs with the mutex held, so it must not post to, lock or query this looper.
        for (auto it = state->queue.begin(); it != state->queue.end(); ++it)
            if (match(*it->message)) {
                taken = std::move(it->message);
                state->queue.erase(it);
                state->trackingWakesOn = nullptr;
                break;
            }
    }
    if (taken) platform::LooperRegistry::NoteActivity();
    return taken;
}

std::unique_ptr<BMessage> BLooper::WaitForMessage(bigtime_t timeout, BHandler** handler) {
    std::shared_ptr<LooperState> s = state;
    std::unique_lock<std::mutex> g(s->mutex);
    s->waitingForMessage = true;
    // Unlike the main loop's wait, this one is not ended by Wake, only by a message, a stop or the
    // deadline.
    WaitUntil(s->queueChanged, g, DeadlineAfter(timeout), [&] { return !s->queue.empty() || s->stop; });
    s->waitingForMessage = false;
    if (s->queue.empty() || s->stop) return nullptr;
    platform::QueuedMessage entry = std::move(s->queue.front());
    s->queue.pop_front();
    g.unlock();
    platform::LooperRegistry::NoteActivity();
    // May be null when the handler is gone or has moved; the message is returned all the same.
    if (handler != nullptr) *handler = ResolveTarget(entry.target);
    return std::move(entry.message);
}

status_t BLooper::WaitForQueued(const std::function<bool(const BMessage&)>& match, bigtime_t timeout) {
    std::shared_ptr<LooperState> s = state;
    // A looper waiting on another's behalf (the application asking over a
    // window it holds) has nothing of its own to do meanwhile.
    std::optional<platform::LooperRegistry::ScopedIdleWait> asking;
    // Only for a different looper's thread, since this looper is covered by the mark set below.
    // Declared before g, so it is undone after this mutex is released and the two states' mutexes
    // are not held together on return.
    if (platform::current_looper_state() != s.get()) asking.emplace();
    std::unique_lock<std::mutex> g(s->mutex);
    auto matching = [&] {
        for (const platform::QueuedMessage& q : s->queue)
            if (match(*q.message)) return true;
        return false;
    };
    if (s->stop) return B_BAD_PORT_ID;
    if (!s->trackingWakesOn) platform::LooperRegistry::NoteActivity();
    // The idle check calls this to see whether input is waiting: the looper is busy as soon as a
    // queued message matches.
    s->trackingWakesOn = match;
    bool woken = WaitUntil(s->queueChanged, g, DeadlineAfter(timeout),
                           [&] { return s->stop || s->wakeRequested || matching(); });
    // Busy again from here until the caller waits next.
    s->wakeRequested = false;
    s->trackingWakesOn = nullptr;
    platform::LooperRegistry::NoteActivity();
    // A stop also ends the wait as woken, so it is tested before the result is turned into B_OK.
    if (s->stop) return B_BAD_PORT_ID;
    return woken ? B_OK : B_TIMED_OUT;
}

BLooper* looper_for_thread() { return currentLooper; }
