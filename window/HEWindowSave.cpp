// Saving, reverting, closing and the file-error alerts of the document window.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <new>

#include <Alert.h>
#include <Application.h>
#include <FilePanel.h>

#include "CommandCodes.h"
#include "DataPane.h"
#include "DocumentFile.h"
#include "DocumentOpen.h"
#include "FileSource.h"
#include "FileWatch.h"
#include "PieceStore.h"
#include "RangeBackup.h"
#include "SaveSource.h"
#include "Document.h"
#include "HEWindow.h"
#include "Journal.h"
#include "LongTask.h"
#include "OffsetPane.h"
#include "SaveSideFiles.h"
#include "Store.h"
#include "StatusPane.h"
#include "TextPane.h"
#include "WriteWatch.h"

namespace {

// A save's bytes counted into its progress; stopping is allowed while the
// write path allows it.
class SaveProgress : public WriteWatch {
public:
    // *stopped is set when the save stops; the window then goes on at once
    // while the temporary is removed (nothing of the document is read after).
    SaveProgress(TaskProgress* p, bool* stoppedFlag) : progress(p), stopped(stoppedFlag) {}
    bool Written(size_t bytes) override {
        written += int64(bytes);
        if (progress->Advance(written)) return true;
        *stopped = true;
        progress->Done();
        return false;
    }
    void SetStoppable(bool stoppable) override { progress->SetStoppable(stoppable); }

private:
    TaskProgress* progress;
    bool* stopped;
    int64 written = 0;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void Warn(const std::string& text) {
    (new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

}  // namespace

std::string HEWindow::WarnUserText(status_t status, const char* name) {
    switch (status) {
    case B_NO_MEMORY:
        return "Not enough memory to operate.";
    case B_PERMISSION_DENIED:
    case B_NOT_ALLOWED:
        return "The volume seems to be read-only.";
    case B_BAD_VALUE:
        return "Save Error: B_BAD_VALUE";
    case B_ENTRY_NOT_FOUND:
        return Format("Couldn't find file \"%s\".", name);
    case B_BUSY:
        return Format("The file \"%s\" is being saved by another window or program.\nTry again when that is done.",
                      TitleFor(name).c_str());
    default:
        return Format("Unknown error-%X.\nPlease contact the author with this code.", unsigned(status));
    }
}

std::string HEWindow::WarnReloadErrorText(status_t status, const char* name) {
    switch (status) {
    case B_NO_MEMORY:
        return "Not enough memory to operate.";
    case B_PERMISSION_DENIED:
    case B_NOT_ALLOWED:
        return "Permission denied.";
    case B_BAD_VALUE:
        return "Revert Error: B_BAD_VALUE";
    case B_ENTRY_NOT_FOUND:
        return Format("Couldn't find the original file \"%s\".\nI guess the file have been moved or deleted.", name);
    default:
        return Format("Unknown error-%X.\nPlease contact the author with this code.", unsigned(status));
    }
}

void HEWindow::WarnUser(status_t status, const char* name) { Warn(WarnUserText(status, name)); }

void HEWindow::WarnReloadError(status_t status) { Warn(WarnReloadErrorText(status, fileName)); }

std::string HEWindow::TitleFor(const char* name) {
    // Decodes one sequence at a time; anything that is not a whole, shortest,
    // non-surrogate sequence of at most U+10FFFF is one replaced byte.
    std::string title;
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    size_t n = std::strlen(name);
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        size_t extra = c < 0x80                 ? 0
                       : c >= 0xC2 && c <= 0xDF ? 1
                       : c >= 0xE0 && c <= 0xEF ? 2
                       : c >= 0xF0 && c <= 0xF4 ? 3
                                                : 4;
        bool ok = extra < 4 && i + extra < n;
        for (size_t k = 1; ok && k <= extra; k++)
            ok = (s[i + k] & 0xC0) == 0x80;
        if (ok && extra == 2) {
            unsigned char d = s[i + 1];
            ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        }
        if (ok && extra == 3) {
            unsigned char d = s[i + 1];
            ok = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (!ok) {
            title += "\xEF\xBF\xBD";
            i++;
            continue;
        }
        title.append(name + i, extra + 1);
        i += extra + 1;
    }
    return title;
}

namespace {

// The backups' paths, one a line: a few, so that the alert and its buttons
// stay on the screen however many there are.
std::string Listed(const std::vector<std::string>& backups) {
    std::string text;
    size_t shown = backups.size() <= HEWindow::kBackupsListed + 1 ? backups.size() : HEWindow::kBackupsListed;
    for (size_t i = 0; i < shown; i++) {
        text += '\n';  // not "\n" + a temporary, which GCC 12 wrongly warns of (-Wrestrict)
        text += HEWindow::TitleFor(backups[i].c_str());
    }
    if (shown < backups.size()) text += Format("\nand %zu more", backups.size() - shown);
    return text;
}

// Whether every backup is a plain copy of the whole file.
bool AllWhole(const std::vector<std::string>& backups) {
    for (const std::string& path : backups) {
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        RangeBackup range;
        bool whole = fd >= 0 && RangeBackup::Read(fd, &range) == B_OK && range.Whole();
        if (fd >= 0) close(fd);
        if (!whole) return false;
    }
    return true;
}

}  // namespace

std::string HEWindow::InterruptedSaveText(const char* name, const std::vector<std::string>& backups) {
    return "A save of \"" + TitleFor(name) +
           "\" was interrupted. A copy of its previous content is kept in:" + Listed(backups);
}

std::string HEWindow::KeptPartText(const char* name, const std::vector<std::string>& backups) {
    return "A save of \"" + TitleFor(name) +
           "\" was interrupted. The part of its previous content that the save was rewriting is kept in:" +
           Listed(backups) + "\nOpening the file again offers to put it back.";
}

std::string HEWindow::PutBackText(const char* name, const std::vector<std::string>& backups) {
    return "A save of \"" + TitleFor(name) +
           "\" was interrupted, so the file may hold a mix of its previous content and what was being "
           "saved.\nIts previous content can be put back from what the save kept of it in:" +
           Listed(backups);
}

std::string HEWindow::PutBackFailedText(const char* name, status_t status, const std::vector<std::string>& backups) {
    return "The previous content of \"" + TitleFor(name) + "\" could not be put back (" + strerror_status(status) +
           ").\nWhat the save kept of it stays in:" + Listed(backups);
}

std::string HEWindow::NoRoomText(const char* name, const InPlaceSave::NoRoom& noRoom) {
    return Format(
        "\"%s\" was not saved, and the file is unchanged: saving it in place first keeps a backup of the "
        "%lld bytes the save rewrites, and there is not enough free space for it on the disk holding \"%s\".\n"
        "Free some space on that disk, or use Save As to save the document on another disk.",
        TitleFor(name).c_str(), (long long)noRoom.bytes, TitleFor(noRoom.folder.c_str()).c_str());
}

std::string HEWindow::NotKeptText(const char* name, const std::vector<std::string>& notKept) {
    std::string what;
    for (size_t i = 0; i < notKept.size(); i++) {
        if (i > 0) what += i + 1 < notKept.size() ? ", " : " and ";
        what += notKept[i];
    }
    return "\"" + TitleFor(name) + "\" was saved, but " + what + " could not be kept.";
}

// Saving over the window's own file when something else has written it
// since this window read or saved it (another program, or this file open in
// another window) takes the user's word. A file that is gone, or is no longer
// a file, is not asked about: nothing would be overwritten, or the save is
// refused anyway. Saves under other names expect nothing.
FileIdentity HEWindow::ExpectedOnDisk(const entry_ref* directory, const char* leaf) const {
    if (untitled || directory->Path() != directoryRef.Path() || std::strcmp(leaf, fileName) != 0) return FileIdentity();
    return onDisk;
}

bool HEWindow::AskOverwrite(const char* leaf) {
    std::string text =
        Format("The file \"%s\" was changed on disk since it was opened.\nSave anyway?", TitleFor(leaf).c_str());
    auto* ask = new BAlert("", text.c_str(), "Cancel", "Save", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    return ask->Go() == 1;
}

// Writes the whole document on the worker, the document locked against
// change meanwhile; on any failure the alert is shown and nothing of the
// window changes (still modified, same name), so a close is called off. So
// it is when the user declines to overwrite a file changed on disk, or
// stops the save while the old file is still whole.
void HEWindow::Save(const entry_ref* directory, const char* name, std::function<void()> saved) {
    if (!DocumentFile::IsValidName(name)) {
        WarnUser(B_BAD_VALUE, name);
        return;
    }
    // The parts read from a file changed under the document are no longer
    // what the user saw: writing them would mix old and new content.
    if (FileChangedUnder()) {
        afterWork = AfterWork::Nothing;
        Warn(MixedSaveText(name));
        return;
    }
    struct Outcome {
        bool stopped = false;  // by Escape; then nothing else may be read
        status_t status = B_CANCELED;
        FileIdentity written;
        std::vector<std::string> notKept;
        InPlaceSave::NoRoom noRoom;
    };
    auto outcome = std::make_shared<Outcome>();
    entry_ref folder = *directory;
    std::string leaf = name;
    int64 length = document->Length();
    const Document* doc = document;
    FileIdentity expected = ExpectedOnDisk(directory, name);
    LongTask* task = longTask.get();
    Journal* changes = journal.get();
    auto write = [=, this](TaskProgress& progress) {
        // What was typed up to the save is on disk first, whatever the save does.
        if (changes != nullptr) changes->Flush();
        if (progress.ShouldStop()) return;
        SaveProgress watch(&progress, &outcome->stopped);
        WriteWatch::Scope scope(&watch);
        // Streamed from the document's store: no copy of it is made.
        outcome->status = DocumentFile::Save(
            folder, leaf.c_str(), SaveSource(*doc), expected,
            [&] { return task->Ask([this, &leaf] { return AskOverwrite(leaf.c_str()); }); }, &outcome->written,
            &outcome->notKept, &outcome->noRoom);
    };
    auto finish = [this, outcome, folder, leaf, saved = std::move(saved)] {
        if (outcome->stopped) {
            afterWork = AfterWork::Nothing;
            WatchFile();
            return;
        }
        status_t status = outcome->status;
        if (status != B_OK) {
            afterWork = AfterWork::Nothing;
            WatchFile();
            if (status == B_CANCELED) return;
            if (outcome->noRoom.bytes > 0) {
                Warn(NoRoomText(leaf.c_str(), outcome->noRoom));
                return;
            }
            // The file read from changed while it was written out: what was
            // written would mix, so the save gave up.
            if (FileChangedUnder())
                Warn(MixedSaveText(leaf.c_str()));
            else
                WarnUser(status, leaf.c_str());
            // A save that could neither finish nor put the old bytes back
            // leaves the only sure copy of them.
            std::vector<std::string> backups = SaveSideFiles::FindBackups(entry_ref(folder.Path(), leaf).Path());
            if (!backups.empty())
                Warn(AllWhole(backups) ? InterruptedSaveText(leaf.c_str(), backups)
                                       : KeptPartText(leaf.c_str(), backups));
            return;
        }
        onDisk = outcome->written;
        dataPane->SetModified(false);
        untitled = false;
        // Nothing had changed under the document when it was written: a
        // later change is news again.
        fileChangeTold = false;
        // Rebased first: its checkpoint is no change, and the restart drops
        // it rather than starting a journal file with it.
        RebaseAfterInPlaceSave(entry_ref(folder.Path(), leaf));
        if (journal) journal->Restart(StampOf(entry_ref(folder.Path(), leaf).Path()));
        if (!outcome->notKept.empty()) Warn(NotKeptText(leaf.c_str(), outcome->notKept));
        if (saved) saved();
        WatchFile();
    };
    // The journal's flush starts now, beside the worker's start; the worker
    // still waits for it before it writes anything.
    if (changes != nullptr) changes->StartFlush();
    // The save's own writes, renames and removals are not another
    // program's: the watch goes for its length and comes back, looking at
    // the file once, after every outcome. A write the watch saw before is
    // the file's, for the save's own checks to refuse a mix.
    NoteWatchedWrites();
    if (fileWatch) fileWatch->Pause();
    if (longTask->Start("Saving", length, true, write, finish))
        saving = true;
    else
        WatchFile();
}

std::string HEWindow::FileChangedText(const char* name) {
    return Format(
        "The file \"%s\" was changed by another program while it is open here.\nWhat you typed or pasted "
        "is kept, but the parts of the document read from the file may now show that program's bytes.",
        TitleFor(name).c_str());
}

// The document still reads the file as it was, so nothing it shows changed.
std::string HEWindow::FileMovedText(const char* name, bool removed) {
    return Format(
        "The file \"%s\" was %s by another program while it is open here.\nThe document is whole as this "
        "window shows it, with what you typed or pasted, and can be saved under that name again.",
        TitleFor(name).c_str(), removed ? "removed" : "replaced by another file");
}

std::string HEWindow::MixedSaveText(const char* name) {
    return Format(
        "\"%s\" was not saved: the file the document is read from was changed by another program, and "
        "saving would mix its old content with the new.\nRevert shows the file as it is now (what you "
        "typed is then dropped: copy it first if you need it).",
        TitleFor(name).c_str());
}

const FileSource* HEWindow::ReadsFrom() const {
    auto* pieces = dynamic_cast<const PieceStore*>(&document->Bytes());
    if (pieces == nullptr || pieces->File() == nullptr || pieces->File()->IsPrivate()) return nullptr;
    return pieces->File();
}

bool HEWindow::FileChangedUnder() {
    const FileSource* file = ReadsFrom();
    if (file == nullptr || !file->Changed()) return false;
    if (!fileChangeTold) {
        fileChangeTold = true;
        Warn(FileChangedText(readFromName.empty() ? fileName : readFromName.c_str()));
    }
    return true;
}

// A file renamed over the window's file, or its removal, leaves the
// document whole (it reads the old file, which nothing changed), so saves
// are not refused for it: the user is told, and a save over the new file
// asks first (ExpectedOnDisk). Only a change of the bytes read refuses.
void HEWindow::LookAtFile() {
    if (fileWatch) fileWatch->Taken();
    NoteWatchedWrites();
    // Mid-save the name may lead to the new file already while onDisk is
    // still the old one; the end of the save looks again.
    if (saving || fileChangeTold) return;
    if (FileChangedUnder() || !readsOwnFile) return;
    FileIdentity now = FileIdentity::OfPath(FilePath());
    if (now.known && now.device == onDisk.device && now.inode == onDisk.inode) return;
    fileChangeTold = true;
    Warn(FileMovedText(fileName, !now.known));
}

void HEWindow::NoteWatchedWrites() {
    if (fileWatch && fileWatch->TakeWritten())
        if (const FileSource* file = ReadsFrom()) file->MarkWritten();
}

void HEWindow::WatchFile() {
    const FileSource* file = ReadsFrom();
    if (file == nullptr) {
        if (fileWatch) fileWatch->Watch(-1, std::string());
        readsOwnFile = false;
        return;
    }
    // The window's own file, as opened, reverted or rewritten in place;
    // after a save that replaced it, or a Save As, the document reads on
    // from a file no name of this window leads to.
    struct stat st;
    readsOwnFile = !untitled && onDisk.known && fstat(file->Descriptor(), &st) == 0 && st.st_dev == onDisk.device &&
                   st.st_ino == onDisk.inode;
    if (readsOwnFile || readFromName.empty()) readFromName = fileName;
    if (!fileWatch) fileWatch = std::make_unique<FileWatch>(BMessenger(this), kFileChanged);
    fileWatch->Watch(file->Descriptor(), readsOwnFile ? FilePath() : std::string());
    // What changed while nothing watched (during a save) is told now.
    PostMessage(kFileChanged);
}

// A document read on demand from the very file that was just rewritten in
// place would read the new bytes where it expects the old: it is read from
// the file as it now is. Its checkpoint's bytes are gone with the old
// content, so Undo starts afresh.
void HEWindow::RebaseAfterInPlaceSave(const entry_ref& file) {
    auto* pieces = dynamic_cast<const PieceStore*>(&document->Bytes());
    struct stat st;
    if (pieces == nullptr || pieces->File() == nullptr || fstat(pieces->File()->Descriptor(), &st) != 0) return;
    if (!onDisk.known || st.st_dev != onDisk.device || st.st_ino != onDisk.inode) return;
    std::unique_ptr<Store> store;
    FileIdentity read;
    if (DocumentOpen::Open(file, &store, &read) != B_OK || store->Length() != document->Length()) return;
    document->Replace(std::move(store));
    onDisk = read;
    fileChangeTold = false;
    dataPane->MakeBackup();
}

// The save panel's reply: B_SAVE_REQUESTED adopts the new name, 'svqt' closes
// the window once saved.
void HEWindow::SaveRequested(BMessage* message, bool thenClose) {
    entry_ref directory;
    const char* name = nullptr;
    if (message->FindRef("directory", &directory) != B_OK || message->FindString("name", &name) != B_OK) {
        WarnUser(B_BAD_VALUE, "");
        return;
    }
    if (thenClose) {
        // The close is off until the save succeeds; a later "Save As…" must
        // not close the window.
        BMessage saveRequested(B_SAVE_REQUESTED);
        savePanel->SetMessage(&saveRequested);
        Save(&directory, name, [this] { PostMessage(B_QUIT_REQUESTED); });
        return;
    }
    std::string leaf = name;
    Save(&directory, name, [this, directory, leaf] {
        directoryRef = directory;
        std::snprintf(fileName, sizeof fileName, "%s", leaf.c_str());
        SetTitle(TitleFor(fileName).c_str());
    });
}

void HEWindow::RevertFromFile() {
    std::string text = Format("Revert to the last version of \"%s\" ?", fileName);
    auto* ask =
        new BAlert("RevertConfirmation", text.c_str(), "Revert", "Cancel", nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    if (ask->Go() != 0) return;

    // Read and checked like opening, on the worker; on failure, or stopped
    // with Escape, the document stays as it is.
    ReadFileOnWorker("Reverting", [this](bool stopped, status_t status) {
        if (stopped) return;
        if (status != B_OK) {
            WarnReloadError(status);
            return;
        }
        RestartJournal();
    });
}

bool HEWindow::QuitRequested() {
    // Long work ends first: a save is waited for, other work is stopped.
    // The close or quit is asked again once it has ended.
    if (longTask != nullptr && longTask->Running()) {
        bool application = looper_for_thread() != this;
        afterWork = application ? AfterWork::QuitApplication : AfterWork::Close;
        if (saving)
            longTask->SetNote(application ? "quits when saved" : "closes when saved");
        else
            longTask->Stop();
        return false;
    }
    // A paste still waiting for the clipboard is given up, nothing changed.
    dataPane->CancelPaste();
    std::string text = Format("Save changes to the file \"%s\"?", fileName);
    if (!IsActive()) Activate(true);
    if (dataPane->IsModified()) {
        auto* ask = new BAlert("", text.c_str(), "Don't Save", "Cancel", "Save", B_WIDTH_AS_USUAL, B_INFO_ALERT);
        switch (ask->Go()) {
        case 0:  // Don't Save: the changes are dropped
            if (journal) journal->Remove();
            break;
        case 2:  // Save
            if (untitled) {
                // The panel's reply ('svqt') saves and closes; B_CANCEL undoes this.
                BMessage saveThenQuit(kSaveThenQuit);
                savePanel->SetMessage(&saveThenQuit);
                savePanel->Show();
                return false;
            }
            // Closed, or the quit asked again, once saved.
            Save(&directoryRef, fileName, [this, application = looper_for_thread() != this] {
                afterWork = application ? AfterWork::QuitApplication : AfterWork::Close;
            });
            return false;
        default:  // Cancel, or the alert could not be shown
            return false;
        }
    } else if (journal) {
        journal->Remove();  // nothing in it the file does not hold
    }
    if (savePanel != nullptr && savePanel->IsShowing()) savePanel->Hide();
    delete savePanel;
    savePanel = nullptr;

    BMessage closed(kWindowClosed);
    closed.AddPointer("which", this);
    be_app->PostMessage(&closed);
    return true;
}
