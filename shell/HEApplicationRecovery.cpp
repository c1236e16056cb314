// Offering the changes that a stopped program left in its journals: at
// start, and when a file with such changes is opened.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include <Alert.h>
#include <Entry.h>

#include "DocumentFile.h"
#include "HEApplication.h"
#include "HEWindow.h"
#include "JournalReplay.h"
#include "OrphanJournal.h"
#include "RecoveryFolder.h"

namespace {

std::string When(time_t t) {
    struct tm local;
    char text[64] = "";
    if (localtime_r(&t, &local) != nullptr) strftime(text, sizeof text, "%Y-%m-%d at %H:%M", &local);
    return text;
}

std::string Bytes(int64 n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Zero does not mean nothing changed: overwriting 10 bytes with 10 others also nets 0.
std::string Effect(int64 net) {
    if (net > 0) return "add " + Bytes(net);
    if (net < 0) return "remove " + Bytes(-net);
    return "keep its length";
}

// Waits for the answer and gives the button's index from the left: 0 for discard, 1 for keep.
int32 Ask(const std::string& text, const char* discard, const char* keep) {
    return (new BAlert("", text.c_str(), discard, keep, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

// Damaged, from another version, or not to be applied: said, and kept
// unless the user discards it.
void Refuse(OrphanJournal* orphan, const std::string& why) {
    std::string text = "The recovery file \"" + HEWindow::TitleFor(orphan->Path().c_str()) +
                       "\" cannot be used: " + why + ".\nIt is kept until you discard it.";
    if (Ask(text, "Discard", "Keep") == 0) orphan->Discard();
}

}  // namespace

bool HEApplication::OfferRecovery(const std::string& path) {
    if (!RecoveryFolder::Enabled()) return false;
    struct stat file;
    bool fileKnown = !path.empty() && stat(path.c_str(), &file) == 0;
    bool opened = false;
    // The claimed list lives until the loop ends, so the journals stay locked while alerts wait;
    // those not taken over or discarded are then let go.
    for (auto& orphan : OrphanJournal::ClaimAll(RecoveryFolder::Path())) {
        bool readable = orphan->Contents().status == JournalFormat::ReadStatus::Ok;
        if (!path.empty()) {
            FileStamp base = orphan->Base();
            // A journal that cannot be read names no file to match, so it is left for the sweep at
            // start.
            if (!readable || base.untitled) continue;
            // Device and inode also match a file that was renamed or is reached through a link.
            // fileKnown comes first because the stat result is unset when stat failed.
            bool same = base.path == path ||
                        (fileKnown && base.device == uint64(file.st_dev) && base.inode == uint64(file.st_ino));
            if (!same) continue;
        } else if (recoveryOffered.count(orphan->Path()) != 0) {
            continue;
        }
        recoveryOffered.insert(orphan->Path());
        if (AskToRecover(orphan.get(), path)) opened = true;
    }
    return opened;
}

bool HEApplication::AskToRecover(OrphanJournal* orphan, const std::string& path) {
    using JournalFormat::ReadStatus;
    const JournalFormat::Contents& contents = orphan->Contents();
    switch (contents.status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::Empty:
        orphan->Discard();
        return false;
    case ReadStatus::OtherVersion:
        Refuse(orphan, "it was written by another version of Tarnwicket");
        return false;
    case ReadStatus::NotAJournal:
    case ReadStatus::Damaged:
        Refuse(orphan, "it is damaged");
        return false;
    }
    int64 net = 0;
    // Records can each read well and still not fit together, such as a removal past the document's
    // end, so this is tested apart from the status.
    if (!orphan->NetBytes(&net)) {
        Refuse(orphan, "it is damaged");
        return false;
    }
    bool changes = false;
    // Two Checkpoints and a Rewind leave this false; a single record of another kind makes it
    // true.
    for (const JournalFormat::Record& r : contents.records)
        changes = changes || (r.kind != JournalFormat::Kind::Checkpoint && r.kind != JournalFormat::Kind::Rewind);
    if (!changes) {
        orphan->Discard();  // no byte was changed
        return false;
    }
    FileStamp base = orphan->Base();
    // "/home/a/x.bin" gives "x.bin". With no slash, npos + 1 wraps to 0 and the whole path is
    // kept.
    std::string name = base.untitled ? "Untitled"
                                     : HEWindow::TitleFor(base.path.substr(base.path.rfind('/') + 1).c_str());
    std::string made = "They were last made on " + When(orphan->LastChange()) + " and " + Effect(net) + ".";
    std::string kept = "Unsaved changes to \"" + name + "\" were kept when Tarnwicket stopped";

    // At start, before the file is read: what an interrupted save of it
    // left is offered back first, which the changes may then be made to.
    entry_ref file;
    // With a path given, OpenRef has already made this offer. A successful one adds the file to
    // putBack, so it must come before the lookup below.
    if (!base.untitled && path.empty() && get_ref_for_path(base.path.c_str(), &file) == B_OK) OfferPutBack(file);
    FileStamp now;
    bool wasPutBack = !base.untitled && putBack.count({base.device, base.inode}) != 0;
    // Putting back rewrites the file, so its full stamp may no longer equal the base; then only
    // the bytes are compared. A missing file makes OfFile fail and counts as changed.
    bool unchanged = !base.untitled && FileStamp::OfFile(base.path, &now) &&
                     (wasPutBack ? now.SameBytes(base) : now == base);
    if (base.untitled || unchanged) {
        if (Ask(kept + ".\n" + made, "Discard", "Recover") != 1) {
            orphan->Discard();
            return false;
        }
        HEWindow* window = nullptr;
        if (base.untitled) {
            window = NewUntitledWindow();
        } else {
            entry_ref ref;
            if (get_ref_for_path(base.path.c_str(), &ref) == B_OK) {
                window = new HEWindow(&ref);
                if (window->InitCheck() != B_OK) {
                    // Quit needs the window locked and deletes it. It was not yet in the window
                    // list, so nothing else has to be undone.
                    window->Lock();
                    window->Quit();
                    window = nullptr;
                } else {
                    AddWindow(window);
                }
            }
        }
        bool done = false;
        // A null window, a failed lock and a failed Recover all leave done false, and Refuse then
        // keeps the journal unless the user discards it.
        if (window != nullptr && window->Lock()) {
            done = window->Recover(orphan, !base.untitled, wasPutBack);
            window->Unlock();
        }
        if (!done) {
            Refuse(orphan, "its changes could not be applied");
            return false;
        }
        // ReadyToRun reads this and opens no blank window beside the recovered one.
        recovered = true;
        // True tells OpenRef that the file already has its window. At start there is no such
        // caller, so the result is false even after success.
        return !base.untitled && !path.empty();
    }

    // The file changed or went: the changes can go to an untitled window
    // only if they hold every byte of the result.
    JournalReplay dry(nullptr, base.size);
    bool whole = dry.ApplyAll(contents.records) == JournalReplay::Result::Applied && !dry.NeedsBase();
    std::string changed = kept + ", but the file has changed since.\n" + made;
    if (!whole) {
        std::string text =
            changed +
            "\nThey cannot be applied to the file as it is now. The recovery file is kept until you discard it:\n" +
            HEWindow::TitleFor(orphan->Path().c_str());
        if (Ask(text, "Discard", "Keep") == 0) orphan->Discard();
        return false;
    }
    if (Ask(changed + "\nThey hold the whole document and can be recovered into an untitled window.", "Discard",
            "Recover as Untitled") != 1) {
        orphan->Discard();
        return false;
    }
    HEWindow* window = NewUntitledWindow();
    bool done = false;
    if (window != nullptr && window->Lock()) {
        // False as for an untitled journal: the window does not stand for the changed file.
        done = window->Recover(orphan, false);
        window->Unlock();
    }
    if (!done) Refuse(orphan, "its changes could not be applied");
    // Keeps an earlier success when this one fails. The return is false because the window is
    // untitled, so OpenRef still opens the file as it is now.
    recovered = recovered || done;
    return false;
}
