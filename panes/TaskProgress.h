// What a long operation's worker and its window share: how far the work has
// come and whether the user asked it to stop. The worker calls Advance as it
// goes; the window reads the figures when it draws them and asks for a stop
// on Escape. Everything here is safe from either thread.
#pragma once

#include <atomic>
#include <functional>

#include <Messenger.h>
#include <OS.h>
#include <SupportDefs.h>

class TaskProgress {
public:
    // `owner` receives the progress messages (kTaskProgress); `total` is
    // what Advance counts towards (0: unknown, no figure shown).
    TaskProgress(const BMessenger& owner, int64 total, bool stoppable);

    // Worker: `done` of the total is done now. False when the work is to
    // stop: the user asked, and stopping is still allowed. A message goes to
    // the owner at most every 50 ms, so a fast loop costs two atomic stores.
    bool Advance(int64 done);
    // Worker: whether a stop was asked and is allowed (for code between
    // Advance calls).
    bool ShouldStop() const;
    // Worker: from here on the work cannot be stopped (a save that has
    // begun to rewrite the file in place) or can be again.
    void SetStoppable(bool stoppable);
    void SetTotal(int64 total);
    // Worker: the work is over as far as the window is concerned (it reads
    // the document no more and its result is set); what is left is letting
    // go of its own things, which the window need not wait for. The end
    // message goes now instead of when the worker returns.
    void Done();
    // Whether Done was called (the worker's own end then sends nothing).
    bool DoneSent() const { return doneSent.load(std::memory_order_acquire); }

    // Window: asks the work to stop. False when it cannot be stopped now.
    bool RequestStop();
    bool StopRequested() const { return stopRequested.load(std::memory_order_acquire); }
    bool Stoppable() const { return stoppable.load(std::memory_order_acquire); }
    // 0 to 1, or -1 when the total is unknown.
    double Fraction() const;

    // Test seam: when set, called on the worker at every Advance, outside
    // any lock; a test blocks in it to hold the work at a known point.
    static inline std::function<void(TaskProgress&)> checkpoint;

private:
    BMessenger owner;
    std::atomic<int64> done{0};
    std::atomic<int64> total;
    std::atomic<bool> stoppable;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> doneSent{false};
    bigtime_t lastReport = 0;  // worker only
};
