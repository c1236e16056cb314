// The document window's recovery journal: started with the document, told
// of every change by the data pane, restarted when the document is the file
// again, and the way back in for changes a stopped program left.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <Alert.h>
#include <Messenger.h>

#include "CommandCodes.h"
#include "DataPane.h"
#include "Document.h"
#include "HEWindow.h"
#include "Journal.h"
#include "JournalReplay.h"
#include "OffsetPane.h"
#include "OrphanJournal.h"
#include "PieceStore.h"
#include "RecoveryFolder.h"
#include "StatusPane.h"
#include "TextPane.h"

std::string HEWindow::FilePath() const {
    return untitled ? std::string() : entry_ref(directoryRef.Path(), fileName).Path();
}

FileStamp HEWindow::StampOf(const std::string& path) const {
    return FileStamp::Of(path, document->Length(), [this](int64 at, int64 count, unsigned char* out) {
        return document->Read(at, count, out) == 0;
    });
}

void HEWindow::StartJournal() {
    if (!RecoveryFolder::Enabled()) return;
    FileStamp base = untitled ? FileStamp::Untitled() : StampOf(FilePath());
    // Runs on the journal's thread: the window hears of it by a message.
    BMessenger self(this, this);
    journal = std::make_unique<Journal>(RecoveryFolder::Path(), base, [self](const std::string& reason) {
        BMessage failed(kJournalFailed);
        failed.AddString("reason", reason.c_str());
        self.SendMessage(&failed);
    });
    document->SetObserver(journal.get());
}

void HEWindow::RestartJournal() {
    if (journal) journal->Restart(StampOf(FilePath()));
}

void HEWindow::JournalFailed(BMessage* message) {
    if (journalFailureShown) return;
    journalFailureShown = true;
    const char* reason = "";
    message->FindString("reason", &reason);
    std::string text = "Unsaved changes to \"" + TitleFor(fileName) +
                       "\" can no longer be kept for recovery after a crash (" + reason +
                       ").\nThe document can still be saved.";
    (new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

bool HEWindow::Recover(OrphanJournal* orphan, bool onFile, bool putBack) {
    const JournalFormat::Contents& contents = orphan->Contents();
    FileStamp base = orphan->Base();
    // The file as this window read it must be the one the changes were made to.
    FileStamp read;
    if (onFile) {
        read = StampOf(FilePath());
        if (!(putBack ? read.SameBytes(base) : read == base)) return false;
    }
    JournalReplay::BaseReader readBase;
    if (onFile) {
        readBase = [this](int64 at, int64 count, unsigned char* out) { return document->Read(at, count, out) == 0; };
    }
    int64 baseLength = onFile ? document->Length() : 0;
    JournalReplay replay(readBase, onFile ? baseLength : base.untitled ? 0 : base.size);
    if (replay.ApplyAll(contents.records) != JournalReplay::Result::Applied) return false;
    if (!onFile && replay.NeedsBase()) return false;
    // The result as steps from the document as read: they cost the changes.
    std::vector<JournalReplay::Edit> edits;
    if (!replay.EditsFrom(baseLength, &edits)) return false;

    if (onFile && dynamic_cast<const PieceStore*>(&document->Bytes()) != nullptr) {
        // Pieces over the file (one read on demand may be far larger than
        // memory): the steps are made on it, and the file's bytes stay
        // where they are. The journal hears of the result below, if at all.
        Document::Observer* observer = document->GetObserver();
        document->SetObserver(nullptr);
        bool built = true;
        for (const JournalReplay::Edit& e : edits) {
            if ((e.removed > 0 && document->Delete(e.at, e.removed) != 0) ||
                (e.inserted > 0 && document->Insert(e.at, e.bytes, e.inserted) != 0)) {
                built = false;
                break;
            }
        }
        if (!built) document->Rewind();  // back to the file as read
        document->SetObserver(observer);
        if (!built) return false;
    } else {
        int64 length = replay.Length();
        std::unique_ptr<uint8[]> bytes(new (std::nothrow) uint8[size_t(length) + 1]);
        if (!bytes || !replay.CopyTo(bytes.get())) return false;
        std::unique_ptr<Store> store = Document::InMemoryStore(bytes.get(), length);
        bytes.reset();
        if (!store || store->MaxLength() < length || document->Replace(std::move(store)) != 0) return false;
    }

    // The journal goes on where it ended when it is this document's own;
    // otherwise (or when its start no longer matches the file's times) this
    // window's journal starts as opening the file would start it (an
    // untitled one from nothing), and the changes go into it as the steps
    // that make the result: never the file's bytes.
    bool continued = false;
    if (journal && ((onFile && !putBack) || base.untitled)) {
        int fd = orphan->TakeDescriptor();
        continued = journal->Continue(fd, orphan->Path(), int64(contents.goodSize), base);
        if (!continued) close(fd);
    }
    if (journal && !continued) {
        if (onFile) journal->Restart(read);
        for (const JournalReplay::Edit& e : edits) {
            if (e.removed > 0) journal->Delete(e.at, e.removed);
            if (e.inserted > 0) journal->Insert(e.at, e.bytes, e.inserted);
        }
        journal->Flush();
        if (!journal->Failed()) orphan->Discard();
    }
    dataPane->ReinitAfterRevert();
    dataPane->SetScrollBarParam();
    // Undo returns to the recovered document; the journal hears of it.
    dataPane->MakeBackup();
    textPane->Invalidate();
    offsetPane->Invalidate();
    statusPane->Invalidate();
    dataPane->SetModified(true);
    return true;
}
