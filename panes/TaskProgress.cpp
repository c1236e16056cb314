/*
 * Carries progress and stop requests between a worker and its window through lone atomics, without
 * a lock; the messages sent hold no figures, so the owner reads those here.
 */
#include "TaskProgress.h"

#include <Message.h>

#include "CommandCodes.h"

namespace {

// Often enough for a bar that moves smoothly, rarely enough to cost nothing.
constexpr bigtime_t kReportInterval = 50000;

}  // namespace

TaskProgress::TaskProgress(const BMessenger& owner_, int64 total_, bool stoppable_)
    : owner(owner_), total(total_), stoppable(stoppable_), lastReport(system_time()) {}

bool TaskProgress::Advance(int64 doneNow) {
    done.store(doneNow, std::memory_order_relaxed);
    if (checkpoint) checkpoint(*this);
    bigtime_t now = system_time();
    // Calls 20 ms apart send on the third, at 60 ms; the last Advance may send nothing.
    if (now - lastReport >= kReportInterval) {
        lastReport = now;
        owner.SendMessage(kTaskProgress);
    }
    return !ShouldStop();
}

// Stoppable is tested again because it may change after RequestStop; the request stays set and
// counts once stopping is allowed again.
bool TaskProgress::ShouldStop() const { return StopRequested() && Stoppable(); }

void TaskProgress::SetStoppable(bool stoppable_) { stoppable.store(stoppable_, std::memory_order_release); }

void TaskProgress::Done() {
    // The exchange lets only the first call send.
    if (doneSent.exchange(true, std::memory_order_acq_rel)) return;
    owner.SendMessage(kTaskDone);
}

void TaskProgress::SetTotal(int64 total_) { total.store(total_, std::memory_order_relaxed); }

bool TaskProgress::RequestStop() {
    if (!Stoppable()) return false;
    stopRequested.store(true, std::memory_order_release);
    return true;
}

double TaskProgress::Fraction() const {
    int64 t = total.load(std::memory_order_relaxed);
    if (t <= 0) return -1;
    double f = double(done.load(std::memory_order_relaxed)) / double(t);
    // Done may pass the total: 150 of 100 gives 1.
    return f < 0 ? 0 : f > 1 ? 1 : f;
}
