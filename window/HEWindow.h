// A document window: one per open file or untitled document. It owns the
// document, the fonts of its Metrics and its save panel, lays its panes out
// side by side, dispatches its menus' commands, and saves, reverts and asks
// before closing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <EntryRef.h>
#include <Window.h>

#include "FileIdentity.h"
#include "FileStamp.h"
#include "InPlaceSave.h"
#include "Metrics.h"

class FileSource;
class FileWatch;
class BFilePanel;
class DataPane;
class Document;
class HEMenuBar;
class LongTask;
class Store;
class TaskProgress;
class Journal;
class OrphanJournal;
class OffsetPane;
class StatusPane;
class SyncScrollBar;
class TagPane;
class TextPane;

class HEWindow : public BWindow {
public:
    // A window for an existing file. If the file cannot be read the window is
    // neither built nor shown: InitCheck says why, and the creator deletes it.
    // With readOnWorker, a large file is read on the window's worker: the
    // window shows at once, empty, with the reading's progress in its status
    // line; Escape closes it, and so does a failed read, after its alert.
    explicit HEWindow(const entry_ref* ref, bool readOnWorker = false);
    // An untitled window "Untitled <number>".
    explicit HEWindow(int32 number);
    ~HEWindow() override;

    status_t InitCheck() const { return initStatus; }

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void MenusBeginning() override;
    void WindowActivated(bool active) override;

    void InitVariables();
    void SetupViews();
    void SetupHandlers();
    void PositionPanes();
    void SetFontHeight();
    void ChangeTextFont(int32 familyIndex);
    void UpdateAllPanes(BPoint where);

    // Writes the document as `name` in `directory` on the window's worker;
    // `saved` runs on the window's thread once it is written. A failure has
    // its alert and runs nothing; so does a save the user stopped.
    void Save(const entry_ref* directory, const char* name, std::function<void()> saved = nullptr);
    void RevertFromFile();
    void WarnUser(status_t status, const char* name);
    void WarnReloadError(status_t status);

    // Texts of the two warnings, by status.
    static std::string WarnUserText(status_t status, const char* name);
    static std::string WarnReloadErrorText(status_t status, const char* fileName);

    // The window's worker for long work (saving, Replace All, ...).
    LongTask* Work() const { return longTask.get(); }

    // A file name as the title shows it: bytes that are not UTF-8 become
    // U+FFFD, so that any name can be shown.
    static std::string TitleFor(const char* name);

    // The alert when the file a document reads on demand changes under it,
    // and the refusal of a save that would mix old and new content.
    static std::string FileChangedText(const char* name);
    static std::string MixedSaveText(const char* name);
    // The alert when another file took the window's file's name, or the
    // file lost it: the document, still reading the old file, is whole.
    static std::string FileMovedText(const char* name, bool removed);

    // The alert that names the copies of a file's previous content that an
    // interrupted or failed save left (SaveSideFiles::FindBackups): the
    // first kBackupsListed, and how many more there are.
    static constexpr size_t kBackupsListed = 5;
    // What a successful save says when the file lost something besides its
    // bytes that could not be given back ("its file capabilities").
    static std::string NotKeptText(const char* name, const std::vector<std::string>& notKept);
    static std::string InterruptedSaveText(const char* name, const std::vector<std::string>& backups);
    // The same when a backup holds only the part of the old content that
    // the save changed, which cannot stand in for the file.
    static std::string KeptPartText(const char* name, const std::vector<std::string>& backups);
    // Opening a file an interrupted save left backups of: the question
    // whether to put its previous content back ("Leave As Is", "Put Back"),
    // and what is said when that fails.
    static std::string PutBackText(const char* name, const std::vector<std::string>& backups);
    static std::string PutBackFailedText(const char* name, status_t status, const std::vector<std::string>& backups);
    // The refusal of a rewrite in place with no room for its backup.
    static std::string NoRoomText(const char* name, const InPlaceSave::NoRoom& noRoom);

    // Brings back the changes of a journal a stopped program left, on the
    // document this window has just read (`onFile`: the file the journal
    // began from, unchanged) or, for an untitled window, on nothing. The
    // document is then modified and unsaved; the journal goes on (`onFile`
    // or an untitled journal) or its changes go into this window's own. A
    // document of pieces over its file keeps them: recovering costs the
    // changes, not the file's size.
    // False when the changes do not fit the document or memory runs out:
    // then nothing changed. Called with the window locked.
    // `putBack`: the file's bytes were put back as they were after an
    // interrupted save, so only its bytes need match the journal's start.
    bool Recover(OrphanJournal* orphan, bool onFile, bool putBack = false);
    // The path of the file the window shows; empty while untitled.
    std::string FilePath() const;

private:
    void Build();
    // Find Next, Replace and Replace & Find are answered by the Find panel on
    // its thread: the window's input waits, in order, from the command until
    // the panel's answer (its command, or kRouteDone), at most 2 s.
    void SendThroughPanel(uint32 what);
    // Whether message ends the wait (the wait is then over); true when it is
    // only the answer and nothing more is to be done with it.
    bool RouteAnswered(BMessage* message);
    void EndRouteWait();
    int32 routeSerial = 0;
    int32 routeWaiting = 0;  // the route waited for, 0 when none
    void SetSpacing(int32 newSpacing);
    void ToggleUtf8Correction();
    // Whether a message to the window acts on the document (it then waits
    // behind input held for long work).
    static bool ChangesDocument(uint32 what);
    void ScrollByWheel(BMessage* message);
    void SaveRequested(BMessage* message, bool thenClose);
    FileIdentity ExpectedOnDisk(const entry_ref* directory, const char* leaf) const;
    bool AskOverwrite(const char* leaf);
    void RebaseAfterInPlaceSave(const entry_ref& file);
    // The file the document reads on demand, unless it is a private clone:
    // what another program can change under it. Null for other documents.
    const FileSource* ReadsFrom() const;
    // Whether the bytes the document reads from its file may have changed
    // (written or shortened by another program): a save would mix old and
    // new content. The user is told once.
    bool FileChangedUnder();
    // A look at the file on a sign of change (the watch, activation, the
    // end of a save): a change of its bytes, or the window's own file
    // replaced or removed while the document reads from it, is told once.
    void LookAtFile();
    bool fileChangeTold = false;
    // Watches what the document now reads on demand, so that a change is
    // told at once, and looks at it. Dropped for the length of the window's
    // own save (paused), whose writes are not another program's.
    void WatchFile();
    // A write the watch saw marks the file read from as changed.
    void NoteWatchedWrites();
    std::string readFromName;   // the file the document reads on demand, as first named
    bool readsOwnFile = false;  // ... and it is the file the window's name leads to
    void WorkEnded();
    void ReadOnWorker();
    void ReadFileOnWorker(const char* label, std::function<void(bool stopped, status_t status)> then);
    // On the worker: the document file read as a store, its progress and
    // Escape through `progress`.
    static status_t ReadDocument(const entry_ref& file, std::unique_ptr<Store>* store, FileIdentity* identity,
                                 TaskProgress* progress);
    static int64 FileSize(const entry_ref& file);
    void CloseUnopened();

    // What the window does once its long work has ended: a close or a quit
    // asked for meanwhile waits for it.
    enum class AfterWork { Nothing, Close, QuitApplication };
    // The recovery journal: made with the document, restarted once the
    // document is the file again, told once when it fails.
    void StartJournal();
    void RestartJournal();
    // The document as read from or written to `path`, as a journal names it.
    FileStamp StampOf(const std::string& path) const;
    void JournalFailed(BMessage* message);

    Metrics metrics;
    Document* document = nullptr;  // owned
    int32 spacing = 2;
    entry_ref directoryRef;  // empty while untitled
    bool untitled = true;
    char fileName[256];               // leaf name; also the title
    FileIdentity onDisk;              // the file as last read or written here
    BFilePanel* savePanel = nullptr;  // owned
    HEMenuBar* menuBar = nullptr;     // the views are children, owned by the window
    SyncScrollBar* scrollBar = nullptr;
    OffsetPane* offsetPane = nullptr;
    DataPane* dataPane = nullptr;
    TextPane* textPane = nullptr;
    TagPane* tagPane = nullptr;
    StatusPane* statusPane = nullptr;
    status_t initStatus = B_OK;
    std::unique_ptr<LongTask> longTask;  // also one of the window's handlers
    bool saving = false;                 // the long work is a save
    AfterWork afterWork = AfterWork::Nothing;
    std::unique_ptr<Journal> journal;      // null when recovery is turned off
    std::unique_ptr<FileWatch> fileWatch;  // null unless reading on demand
    bool journalFailureShown = false;
};
