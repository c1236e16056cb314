#include "LooperRegistry.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "Looper.h"
#include "LooperState.h"

namespace platform {

namespace {

// Never destroyed: detached looper threads may still unregister while the
// process exits.
std::mutex& registryMutex = *new std::mutex;
std::vector<LooperState*>& States() {
    static auto* states = new std::vector<LooperState*>;
    return *states;
}
std::condition_variable& unregistered = *new std::condition_variable;
std::atomic<uint64> activity{0};
std::atomic<int32> busyMarks{0};

thread_local LooperState* currentState = nullptr;

// What one looper was doing when looked at; taken one looper at a time, so the
// driver's second look (with an unchanged activity count) confirms it.
struct Snapshot {
    LooperState* state;
    std::thread::id thread;
    std::thread::id lockOwner;
    LooperState* waitingOnLock;
    bool selfIdle;      // idle without looking at other loopers
    bool inputWaiting;  // a tracking wait has what it waits for queued: busy
    std::string what;
};

Snapshot Take(LooperState* s) {
    std::lock_guard<std::mutex> g(s->mutex);
    Snapshot snap{s, s->threadId, s->lockCount > 0 ? s->owner : std::thread::id(), s->waitingOnLock, false, false, ""};
    char line[160];
    const char* name = s->name.c_str();
    if (!s->started || s->ended) {
        snap.selfIdle = true;
        snprintf(line, sizeof line, "'%s': not running", name);
    } else if (s->idleWaits > 0) {
        snap.selfIdle = true;
        snprintf(line, sizeof line, "'%s': in a modal wait, %zu queued", name, s->queue.size());
    } else if (s->waitingForMessage && s->queue.empty()) {
        snap.selfIdle = true;
        snprintf(line, sizeof line, "'%s': waiting for messages", name);
    } else if (s->trackingWakesOn) {
        bool matching = false;
        for (const QueuedMessage& q : s->queue)
            if (s->trackingWakesOn(*q.message)) matching = true;
        snap.selfIdle = !matching;
        snap.inputWaiting = matching;
        snprintf(line, sizeof line, "'%s': tracking, %s", name, matching ? "input queued" : "nothing queued");
    } else if (s->waitingOnLock != nullptr) {
        snprintf(line, sizeof line, "'%s': waiting for a lock, %zu queued", name, s->queue.size());
    } else {
        snprintf(line, sizeof line, "'%s': busy, %zu queued", name, s->queue.size());
    }
    snap.what = line;
    // The first few queued codes, to see what a hung looper was left with.
    size_t shown = 0;
    for (const QueuedMessage& q : s->queue) {
        if (shown++ == 4) break;
        uint32 w = q.message->what;
        char code[8] = {' ', char(w >> 24), char(w >> 16), char(w >> 8), char(w), 0};
        snap.what += code;
    }
    return snap;
}

bool IsIdle(const std::vector<Snapshot>& snaps, size_t i, int depth) {
    const Snapshot& s = snaps[i];
    if (s.selfIdle) return true;
    // Whoever tracks (the looper's thread, or one holding it locked) is about
    // to take that input, even while the looper's own thread waits for its lock.
    if (s.inputWaiting) return false;
    if (s.waitingOnLock == nullptr || depth > int(snaps.size())) return false;
    // Blocked on a lock: idle if the holder is an idle looper (say one waiting
    // in a modal alert while it holds this window locked).
    for (size_t k = 0; k < snaps.size(); k++) {
        if (snaps[k].state != s.waitingOnLock) continue;
        std::thread::id holder = snaps[k].lockOwner;
        if (holder == std::thread::id()) return false;  // just released: about to run
        for (size_t h = 0; h < snaps.size(); h++)
            if (snaps[h].thread == holder && snaps[h].thread != std::thread::id()) return IsIdle(snaps, h, depth + 1);
        return false;  // held by a thread that is no looper
    }
    return false;
}

std::vector<Snapshot> TakeAll() {
    std::lock_guard<std::mutex> g(registryMutex);
    std::vector<Snapshot> snaps;
    snaps.reserve(States().size());
    for (LooperState* s : States())
        snaps.push_back(Take(s));
    return snaps;
}

}  // namespace

LooperState* current_looper_state() { return currentState; }

void set_current_looper_state(LooperState* state, BLooper*) { currentState = state; }

void register_looper_state(LooperState* state) {
    std::lock_guard<std::mutex> g(registryMutex);
    States().push_back(state);
}

void unregister_looper_state(LooperState* state) {
    std::lock_guard<std::mutex> g(registryMutex);
    std::vector<LooperState*>& states = States();
    for (size_t i = 0; i < states.size(); i++)
        if (states[i] == state) {
            states.erase(states.begin() + i);
            break;
        }
    activity++;
    unregistered.notify_all();
}

bool wait_for_looper_threads(const LooperState* except, bigtime_t timeout) {
    auto started = [except] {
        for (LooperState* s : States()) {
            if (s == except) continue;
            std::lock_guard<std::mutex> g(s->mutex);
            if (s->started) return true;
        }
        return false;
    };
    std::unique_lock<std::mutex> g(registryMutex);
    return unregistered.wait_for(g, std::chrono::microseconds(timeout), [&] { return !started(); });
}

bool LooperRegistry::AllIdle() {
    if (busyMarks.load() > 0) return false;
    std::vector<Snapshot> snaps = TakeAll();
    for (size_t i = 0; i < snaps.size(); i++)
        if (!IsIdle(snaps, i, 0)) return false;
    return busyMarks.load() == 0;
}

uint64 LooperRegistry::ActivityCount() { return activity.load(); }
void LooperRegistry::NoteActivity() { activity++; }

void LooperRegistry::AddBusy() {
    busyMarks++;
    activity++;
}

void LooperRegistry::RemoveBusy() {
    busyMarks--;
    activity++;
}

std::string LooperRegistry::Describe() {
    std::vector<Snapshot> snaps = TakeAll();
    std::string out;
    for (size_t i = 0; i < snaps.size(); i++)
        out += snaps[i].what + (IsIdle(snaps, i, 0) ? " [idle]\n" : " [busy]\n");
    out += "busy marks: " + std::to_string(busyMarks.load()) + "\n";
    return out;
}

void LooperRegistry::MarkTrackingIdle(std::function<bool(const BMessage&)> wakesOn) {
    LooperState* s = currentState;
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(s->mutex);
    if (!s->trackingWakesOn) activity++;
    s->trackingWakesOn = std::move(wakesOn);
}

LooperRegistry::ScopedIdleWait::ScopedIdleWait() : state(currentState) {
    if (state == nullptr) return;
    std::lock_guard<std::mutex> g(state->mutex);
    state->idleWaits++;
    activity++;
}

LooperRegistry::ScopedIdleWait::~ScopedIdleWait() { Wake(); }

void LooperRegistry::ScopedIdleWait::Wake() {
    if (state == nullptr) return;
    std::lock_guard<std::mutex> g(state->mutex);
    if (woken) return;
    woken = true;
    state->idleWaits--;
    activity++;
}

void IdleSignal::Signal() {
    std::lock_guard<std::mutex> g(mutex);
    if (waiting != nullptr) waiting->Wake();
    signalled = true;
    changed.notify_all();
}

bool IdleSignal::Wait(bigtime_t timeout) {
    std::unique_lock<std::mutex> g(mutex);
    if (!signalled) {
        LooperRegistry::ScopedIdleWait mark;
        waiting = &mark;
        if (timeout == B_INFINITE_TIMEOUT) {
            changed.wait(g, [this] { return signalled; });
        } else {
            changed.wait_for(g, std::chrono::microseconds(timeout), [this] { return signalled; });
        }
        waiting = nullptr;
    }
    bool was = signalled;
    signalled = false;
    return was;
}

void add_busy() { LooperRegistry::AddBusy(); }

void remove_busy() { LooperRegistry::RemoveBusy(); }

}  // namespace platform
