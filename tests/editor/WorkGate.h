// Holds a window's long work at a progress report (the first, which comes
// before any work is done, or a later one) until the test
// opens the gate, so a test can act while the work runs. While held, the
// worker counts as idle, so the driver's waits return; opening makes it
// busy again before it runs on.
#pragma once

#include <condition_variable>
#include <mutex>

#include <LooperRegistry.h>

#include "TaskProgress.h"

namespace apptest {

class WorkGate {
public:
    // reportsFirst: reports let through first. runsFirst: runs of work let
    // through first (each begins with a report of nothing done).
    explicit WorkGate(int reportsFirst = 0, int runsFirst = 0) : passes(reportsFirst), runs(runsFirst) {
        TaskProgress::checkpoint = [this](TaskProgress& progress) {
            std::unique_lock<std::mutex> lock(mutex);
            if (open) return;
            if (progress.Fraction() <= 0) starts++;  // a run's first report: nothing done
            if (starts <= runs) return;
            if (passes-- > 0) return;
            held = true;
            platform::LooperRegistry::RemoveBusy();
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
        };
    }
    ~WorkGate() {
        Open();
        TaskProgress::checkpoint = nullptr;
    }
    WorkGate(const WorkGate&) = delete;
    WorkGate& operator=(const WorkGate&) = delete;

    // Whether some work has reached the gate.
    bool Held() {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        if (open) return;
        open = true;
        if (held) platform::LooperRegistry::AddBusy();
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool held = false;
    int passes;  // reports let through before the gate holds
    int runs;    // runs of work let through before that
    int starts = 0;
};

}  // namespace apptest
