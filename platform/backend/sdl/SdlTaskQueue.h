// Work handed to the main thread by any other: tasks run there in the order
// they were posted, woken by one SDL user event however many are waiting.
// Once the event loop has ended new tasks are refused, so that nobody waits
// for a loop that no longer runs.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <SupportDefs.h>

namespace platform::sdl {

class SdlTaskQueue {
public:
    // The SDL user event type that wakes the loop; until it is set (Init)
    // tasks wait for the loop's timeout.
    void SetWakeEvent(uint32 type) { wakeEvent = type; }
    uint32 WakeEvent() const { return wakeEvent; }

    // Both are false when the task was refused. PostAndWait returns once the
    // main thread has run the task; never call it there.
    bool Post(std::function<void()> task);
    bool PostAndWait(const std::function<void()>& task);

    // Main thread: runs the tasks queued so far.
    void RunAll();
    // Refuses tasks from now on (the loop has ended); Open accepts them again.
    void Close();
    void Open();

private:
    void Wake();

    std::atomic<uint32> wakeEvent{0};  // read by posting threads
    std::mutex lock;                   // guards the three below
    std::vector<std::function<void()>> tasks;
    bool wakeQueued = false;  // a wake-up event is on its way
    bool closed = false;
};

}  // namespace platform::sdl
