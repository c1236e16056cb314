/*
 * Queues tasks under a lock and runs them in batches on the thread that calls RunAll. wakeQueued
 * is set when a task is queued and cleared when the batch is taken, which lets Post skip needless
 * wake-ups.
 */
#include "SdlTaskQueue.h"

#include <condition_variable>

#include <SDL.h>

namespace platform::sdl {

bool SdlTaskQueue::Post(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard guard(lock);
        if (closed) return false;
        tasks.push_back(std::move(task));
        if (!wakeQueued) {
            wakeQueued = true;
            wake = true;
        }
    }
    if (wake) Wake();
    return true;
}

bool SdlTaskQueue::PostAndWait(const std::function<void()>& task) {
    struct Completion {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    } completion;
    {
        std::lock_guard guard(lock);
        if (closed) return false;
        // The task and completion are captured by reference, which holds because this call doesn't
        // return before done is set. Notifying under the lock keeps the waiter from destroying
        // completion too early.
        tasks.push_back([&] {
            task();
            std::lock_guard doneLock(completion.lock);
            completion.done = true;
            completion.changed.notify_one();
        });
        wakeQueued = true;
    }
    Wake();
    std::unique_lock doneLock(completion.lock);
    completion.changed.wait(doneLock, [&] { return completion.done; });
    return true;
}

void SdlTaskQueue::Wake() {
    if (const uint32 type = wakeEvent; type != 0) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);  // thread-safe; a failure is caught by the loop's timeout
    }
}

void SdlTaskQueue::RunAll() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(lock);
        // Tasks run outside the lock and may post more; those wait for the next RunAll.
        batch.swap(tasks);
        wakeQueued = false;
    }
    for (auto& task : batch)
        task();
}

// Tasks already accepted stay queued, and their waiters return only after RunAll.
void SdlTaskQueue::Close() {
    std::lock_guard guard(lock);
    closed = true;
}

void SdlTaskQueue::Open() {
    std::lock_guard guard(lock);
    closed = false;
}

}  // namespace platform::sdl
