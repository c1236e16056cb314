#include "LongTask.h"

#include <condition_variable>
#include <cstdio>

#include <Looper.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "CommandCodes.h"
#include "StatusPane.h"

// A question from the worker, answered on the window's thread.
struct LongTask::Question {
    std::function<bool()> ask;
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool answer = false;

    // The worker runs on, busy again before it wakes.
    void Give(bool value) {
        std::lock_guard<std::mutex> lock(mutex);
        if (answered) return;
        answer = value;
        answered = true;
        platform::add_busy();
        changed.notify_all();
    }
};

LongTask::LongTask() : BHandler("longtask") {}

LongTask::~LongTask() {
    if (progress != nullptr) progress->RequestStop();
    {
        std::lock_guard<std::mutex> lock(questionMutex);
        if (question != nullptr) question->Give(false);
    }
    if (worker.joinable()) worker.join();
}

bool LongTask::Ask(std::function<bool()> ask) {
    auto q = std::make_shared<Question>();
    q->ask = std::move(ask);
    {
        std::lock_guard<std::mutex> lock(questionMutex);
        question = q;
    }
    BMessenger self(this, Looper());
    if (self.SendMessage(kTaskQuestion) != B_OK) return false;
    // Waiting for the user is not work: the alert shows it.
    platform::remove_busy();
    std::unique_lock<std::mutex> lock(q->mutex);
    q->changed.wait(lock, [&] { return q->answered; });
    return q->answer;
}

void LongTask::Answer() {
    std::shared_ptr<Question> q;
    {
        std::lock_guard<std::mutex> lock(questionMutex);
        q = std::move(question);
    }
    if (q != nullptr) q->Give(q->ask());
}

bool LongTask::Start(const char* name, int64 total, bool stoppable, Work work, Finish then) {
    if (Running() || Looper() == nullptr) return false;
    // The last worker may still be letting go of its things.
    if (worker.joinable()) worker.join();
    BMessenger self(this, Looper());
    progress = std::make_shared<TaskProgress>(self, total, stoppable);
    finish = std::move(then);
    label = name;
    note.clear();
    shown = false;
    if (BWindow* window = dynamic_cast<BWindow*>(Looper())) {
        // The document's input waits, in order, until the work has ended;
        // Escape comes here.
        window->HoldInput(this);
        // On the windows' timer clock, which tests move by hand.
        window->StartTimer(this, kTaskShow, kShowAfter);
    }
    // Busy from here until the end message is queued, so a test that waits
    // for the application to be idle waits for the work too.
    platform::add_busy();
    // The progress is shared with the worker, which may outlive this run of
    // the task when its work ended early (TaskProgress::Done).
    std::shared_ptr<TaskProgress> p = progress;
    worker = std::thread([p, w = std::move(work)]() mutable {
        // A first report before any work: a stop asked at once is seen there.
        p->Advance(0);
        w(*p);
        p->Done();
        w = nullptr;
        p.reset();
        platform::remove_busy();
    });
    return true;
}

bool LongTask::Stop() {
    if (!Running() || !progress->RequestStop()) return false;
    if (shown) ShowProgress();
    return true;
}

void LongTask::SetNote(const char* text) {
    note = text;
    if (shown) ShowProgress();
}

void LongTask::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kTaskProgress:
        if (Running() && shown) ShowProgress();
        break;
    case kTaskShow:
        if (Running() && !shown) {
            shown = true;
            ShowProgress();
        }
        break;
    case TW_HELD_INPUT_ESCAPE:
        if (!Stop()) beep();
        break;
    case kTaskQuestion:
        Answer();
        break;
    case kTaskDone:
        Ended();
        break;
    default:
        BHandler::MessageReceived(message);
        break;
    }
}

void LongTask::ShowProgress() {
    if (statusPane == nullptr) return;
    std::string text = label;
    double fraction = progress->Fraction();
    if (progress->StopRequested() && progress->Stoppable()) {
        text = "Stopping " + label + "\xE2\x80\xA6";
    } else {
        text += "\xE2\x80\xA6";
        if (fraction >= 0) {
            char percent[16];
            std::snprintf(percent, sizeof percent, " %d%%", int(fraction * 100));
            text += percent;
        }
        if (!note.empty())
            text += " \xE2\x80\x94 " + note;
        else if (progress->Stoppable())
            text += " \xE2\x80\x94 Esc stops";
    }
    statusPane->SetProgress(text, fraction);
}

// The worker has ended, or has said it is done and only lets go of its own
// things now (joined at the next Start or at the end).
void LongTask::Ended() {
    if (!Running()) return;
    progress.reset();
    auto* window = dynamic_cast<BWindow*>(Looper());
    if (window != nullptr) window->StopTimer(this, kTaskShow);
    bool wasShown = shown;
    shown = false;
    Finish then = std::move(finish);
    finish = nullptr;
    // The result first; then the input that waited, which acts on it.
    if (then) then();
    if (Running()) {
        // The finishing step went on with more of the same work: the input
        // stays held, and what was shown stays.
        if (wasShown) {
            shown = true;
            ShowProgress();
        }
        return;
    }
    if (wasShown && statusPane != nullptr) statusPane->EndProgress();
    if (window != nullptr) window->ReleaseInput(this);
    if (endedHook) endedHook();
}
