// The worker a document window owns for work that may take long: saving,
// Replace All, a search or a copy of a large document. The work runs on the
// worker's thread while the document is locked against change (nothing on
// the window's thread changes it; the window still draws it); it reports
// progress by message, and its end is one message on whose receipt the
// window's thread joins the worker and runs the finishing step, which alone
// applies the result. From 0.3 s on, the status line shows what is running
// and how far it has come; quicker work shows nothing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <Handler.h>
#include <OS.h>

#include "TaskProgress.h"

class StatusPane;

class LongTask : public BHandler {
public:
    using Work = std::function<void(TaskProgress& progress)>;
    using Finish = std::function<void()>;

    LongTask();
    // Asks running work to stop and waits for it; its finishing step is
    // not run.
    ~LongTask() override;

    // The line that shows the progress; may be null (nothing shown).
    void SetStatusPane(StatusPane* pane) { statusPane = pane; }
    // Run on the window's thread after every finishing step: the window
    // lets the input that waited through.
    void SetEndedHook(Finish hook) { endedHook = std::move(hook); }

    // From the window's thread, the task added to the window as a handler.
    // Starts `work` on the worker; `finish` runs on the window's thread once
    // it has ended, stopped or not (the work's closure says which). `label`
    // names the work in the status line ("Saving"). `total` is what the
    // work's Advance counts towards. False, nothing started, when work is
    // running already.
    bool Start(const char* label, int64 total, bool stoppable, Work work, Finish finish);
    bool Running() const { return progress != nullptr; }
    // Escape: asks the work to stop. False when it cannot be stopped now.
    bool Stop();
    // Words added to the status line while the work runs ("closes when done").
    void SetNote(const char* note);
    // From the worker: runs `question` (an alert) on the window's thread and
    // returns its answer; false when the window goes away first.
    bool Ask(std::function<bool()> question);

    void MessageReceived(BMessage* message) override;

    // How long work must run before it is shown.
    static constexpr bigtime_t kShowAfter = 300000;

private:
    struct Question;
    void ShowProgress();
    void Answer();
    void Ended();

    std::thread worker;
    std::shared_ptr<TaskProgress> progress;  // while running; shared with the worker
    Finish finish;
    Finish endedHook;
    std::string label;
    std::string note;
    bool shown = false;
    StatusPane* statusPane = nullptr;  // not owned
    std::mutex questionMutex;
    std::shared_ptr<Question> question;  // asked by the worker, guarded by questionMutex
};
