// The document window's long work of its own: reading a large file it
// opens, and what follows the end of any long work (a close or a quit asked
// for while it ran). While work runs, the worker holds the window's input:
// see LongTask.
#include <sys/stat.h>

#include <string>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>

#include "CommandCodes.h"
#include "DataPane.h"
#include "Document.h"
#include "DocumentFile.h"
#include "DocumentOpen.h"
#include "HEWindow.h"
#include "LongTask.h"
#include "OffsetPane.h"
#include "StatusPane.h"
#include "TextPane.h"
#include "WriteWatch.h"

// A close or quit asked for while the work ran goes ahead once the input
// that waited has been handled (it is replayed ahead of anything newer),
// unless a save it waited for failed (its alert called it off).
void HEWindow::WorkEnded() {
    saving = false;
    if (longTask->Running()) return;
    AfterWork after = afterWork;
    afterWork = AfterWork::Nothing;
    if (after == AfterWork::Close) PostMessage(B_QUIT_REQUESTED);
    if (after == AfterWork::QuitApplication) PostMessage(kQuitAfterWork);
}

namespace {

// The reading's bytes counted into its progress; Escape stops it.
class OpenProgress : public WriteWatch {
public:
    explicit OpenProgress(TaskProgress* p) : progress(p) {}
    bool Written(size_t) override { return true; }
    bool Read(size_t bytes) override {
        done += int64(bytes);
        return progress->Advance(done);
    }
    void SetStoppable(bool stoppable) override { progress->SetStoppable(stoppable); }

private:
    TaskProgress* progress;
    int64 done = 0;
};

}  // namespace

status_t HEWindow::ReadDocument(const entry_ref& file, std::unique_ptr<Store>* store, FileIdentity* identity,
                                TaskProgress* progress) {
    OpenProgress watch(progress);
    WriteWatch::Scope scope(&watch);
    return DocumentOpen::Open(file, store, identity);
}

int64 HEWindow::FileSize(const entry_ref& file) {
    struct stat st;
    return stat(file.Path().c_str(), &st) == 0 ? int64(st.st_size) : 0;
}

// The file is read beside the empty document the window shows meanwhile;
// a stop or a failure closes the window as if it had never opened.
void HEWindow::ReadOnWorker() {
    ReadFileOnWorker("Opening", [this](bool stopped, status_t status) {
        if (stopped) {
            CloseUnopened();
            return;
        }
        if (status != B_OK) {
            std::string text = "Couldn't open \"" + TitleFor(fileName) + "\".\n" +
                               DocumentFile::ReadFailureReason(status);
            (new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
            CloseUnopened();
            return;
        }
        StartJournal();
    });
}

// The window's file read on the worker into a store of its own, as opening
// reads it; on the window's thread the store takes the document's place, the
// panes start afresh on it with a checkpoint, unmodified, and `then` hears
// how it went. On a stop or a failure the document is as it was.
void HEWindow::ReadFileOnWorker(const char* label, std::function<void(bool stopped, status_t status)> then) {
    struct Outcome {
        bool stopped = true;
        status_t status = B_OK;
        std::unique_ptr<Store> store;
        FileIdentity read;
    };
    auto outcome = std::make_shared<Outcome>();
    entry_ref file(directoryRef.Path(), fileName);
    auto read = [outcome, file](TaskProgress& progress) {
        if (progress.ShouldStop()) return;
        outcome->status = ReadDocument(file, &outcome->store, &outcome->read, &progress);
        outcome->stopped = progress.ShouldStop();
    };
    auto finish = [this, outcome, then = std::move(then)] {
        if (outcome->stopped) {
            then(true, B_OK);
            return;
        }
        status_t status = outcome->status;
        if (status == B_OK && document->Replace(std::move(outcome->store)) != 0) status = B_NO_MEMORY;
        if (status == B_OK) {
            onDisk = outcome->read;
            fileChangeTold = false;
            dataPane->ReinitAfterRevert();
            // A checkpoint on the new content: Undo cannot bring back a
            // caret or selection beyond it.
            dataPane->MakeBackup();
            textPane->Invalidate();
            offsetPane->Invalidate();
            statusPane->Invalidate();
            dataPane->SetModified(false);
            WatchFile();
        }
        then(false, status);
    };
    longTask->Start(label, FileSize(file), true, read, finish);
}

// An opening given up or failed: the window goes, as if never opened.
void HEWindow::CloseUnopened() {
    BMessage closed(kWindowClosed);
    closed.AddPointer("which", this);
    be_app->PostMessage(&closed);
    Quit();
}
