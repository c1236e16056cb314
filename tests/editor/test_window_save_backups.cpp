// The copies of a file's previous content that an interrupted save leaves:
// tied to that file and no other, found through any of its names, never
// something another user planted, and named in an alert that stays on the
// screen however many there are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DocumentFile.h"
#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "SaveFaults.h"
#include "SaveSideFiles.h"

using apptest::Editor;
using apptest::ScratchDir;
using namespace savetest;
using Names = std::vector<std::string>;

namespace {

std::string InterruptedText(const std::string& name) {
    return "A save of \"" + name + "\" was interrupted. A copy of its previous content is kept in:";
}

// The question opening the file asks.
std::string PutBackQuestion(const std::string& name) {
    return "A save of \"" + name +
           "\" was interrupted, so the file may hold a mix of its previous content and what was being saved.\n"
           "Its previous content can be put back from what the save kept of it in:";
}

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Kills a save of `path` (which has a second name, so it is rewritten in
// place) half way through the rewrite: the file is neither old nor new, and
// its backup stays. `old`, what it holds, is at most one piece of FileIO's
// copies (4 MiB).
void KillSaveHalfway(const std::string& path, const std::string& old) {
    std::string end = EndOfChild([&] {
        faults::Arm({"pwrite", 2, false, faults::Act::KillHalfway});  // 1: the backup, 2: the rewrite
        Save(Folder(path), Leaf(path), "N" + old);
        return 0;
    });
    ASSERT_EQ(end, "killed");
}

// What a backup of the file at `path` is named, in `folder`, as a save of
// process `pid` would name it.
std::string BackupName(const std::string& path, pid_t pid, const std::string& random) {
    int fd = open(path.c_str(), O_RDONLY);
    std::string identity = SaveSideFiles::IdentityOf(fd);
    close(fd);
    return "." + Leaf(path) + ".tarnwicket-backup-" + identity + "-" + std::to_string(pid) + "-" + random;
}

// Points XDG_STATE_HOME at a folder of the test's own for as long as it lives.
class OwnStateFolder {
public:
    OwnStateFolder() : before(std::getenv("XDG_STATE_HOME") != nullptr ? std::getenv("XDG_STATE_HOME") : "") {
        setenv("XDG_STATE_HOME", state.root.c_str(), 1);
    }
    ~OwnStateFolder() { setenv("XDG_STATE_HOME", before.c_str(), 1); }

private:
    ScratchDir state;
    std::string before;
};

}  // namespace

// Two names that share their first 200 bytes share no backups; the file's
// other names, in its folder and in another, find its backup, and opening
// the file by one of them says so.
TEST(SaveBackups, TiedToTheirFileAndFoundThroughEveryName) {
    OwnStateFolder state;
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("elsewhere"));
    const std::string old = Pattern(size_t(1) << 20), common(200, 'p');
    std::string first = dir.Write(common + "-first", old), other = dir.Write(common + "-other", old);
    std::string near = dir.Path("near.bin"), far = dir.Path("elsewhere/far.bin");
    ASSERT_EQ(link(first.c_str(), near.c_str()), 0);
    ASSERT_EQ(link(first.c_str(), far.c_str()), 0);
    KillSaveHalfway(first, old);

    std::vector<std::string> backups = SaveSideFiles::FindBackups(first);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ScratchDir::ReadPath(backups[0]), old);
    EXPECT_EQ(SaveSideFiles::FindBackups(other), Names{}) << "another file's backup";
    EXPECT_EQ(SaveSideFiles::FindBackups(near), backups);
    EXPECT_EQ(SaveSideFiles::FindBackups(far), backups);
    {
        Editor editor({far});
        EXPECT_EQ(editor.driver.AlertText(), PutBackQuestion("far.bin") + "\n" + backups[0]);
        ASSERT_TRUE(editor.driver.AnswerAlert("Leave As Is"));
    }
    {
        Editor editor({other});
        EXPECT_EQ(editor.driver.AlertText(), "") << "nothing to say about the other file";
    }

    // Once the backup is gone, no name of the file reports it, and what
    // pointed at it from afar goes too.
    ASSERT_EQ(unlink(backups[0].c_str()), 0);
    EXPECT_EQ(SaveSideFiles::FindBackups(far), Names{});
    EXPECT_TRUE(std::filesystem::is_empty(SaveSideFiles::BackupDirectory()));
}

// Backups left by saves from before names carried the file's identity are
// still reported where their name says for sure whose they are: beside the
// file under its whole name, or in the backup folder under its device and
// inode; not under a name cut at 200 bytes that another file may share.
TEST(SaveBackups, BackupsNamedTheOldWayStillCount) {
    OwnStateFolder own;
    struct Row {
        const char* what;
        std::string leaf;
        bool inState, reported;
    } rows[] = {
        {"beside, whole name", "doc.bin", false, true},
        {"beside, name cut at 200 bytes", std::string(230, 'c'), false, false},
        {"in the backup folder", "doc.bin", true, true},
    };
    pid_t dead = DeadPid();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Write(row.leaf, "content");
        struct stat st = Stat(path);
        char id[48];
        std::snprintf(id, sizeof id, "%llx-%llx-", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
        std::string tail = ".tarnwicket-backup-" + std::to_string(dead) + "-Ab12Cd", backup;
        if (row.inState) {
            std::string state;
            ASSERT_EQ(SaveSideFiles::MakeBackupDirectory(&state), B_OK);
            backup = state + "/" + id + row.leaf + tail;
        } else {
            backup = dir.Path("." + row.leaf.substr(0, 200) + tail);
        }
        std::ofstream(backup) << "old";
        EXPECT_EQ(SaveSideFiles::FindBackups(path), row.reported ? Names{backup} : Names{});
        if (row.inState) unlink(backup.c_str());
    }
}

// Only regular files with one name, of our own or of the file's owner,
// count as backups: in a shared sticky folder anyone can make a file, a
// link or a FIFO by a backup's name, the file's identity included. Seen by
// root and by an ordinary user (nobody) in a child.
TEST(SaveBackups, PlantedBackupsAreNotReported) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant files of other users";
    const uid_t kRoot = 0, kNobody = 65534;
    struct Row {
        const char* what;
        enum { File, Link, SecondName, Fifo } kind;
        uid_t owner;
        uid_t fileOwner;  // who owns the document, and looks for its backups
        bool reported;
    } rows[] = {
        {"root's own, for root", Row::File, kRoot, kRoot, true},
        {"nobody's, for root", Row::File, kNobody, kRoot, false},
        {"a link to the shadow file, for root", Row::Link, kRoot, kRoot, false},
        {"a link of nobody's, for root", Row::Link, kNobody, kRoot, false},
        {"a second name of a file of root's, for root", Row::SecondName, kRoot, kRoot, false},
        {"a FIFO, for root", Row::Fifo, kRoot, kRoot, false},
        {"nobody's own, for nobody", Row::File, kNobody, kNobody, true},
        {"root's, for nobody", Row::File, kRoot, kNobody, false},
        {"nobody's, for root, on nobody's file", Row::File, kNobody, kNobody, true},
    };
    pid_t dead = DeadPid();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::filesystem::create_directory(dir.Path("shared"));
        ASSERT_EQ(chmod(dir.Path("shared").c_str(), 01777), 0);
        std::string path = dir.Write("shared/f", "content", 0644);
        ASSERT_EQ(chown(path.c_str(), row.fileOwner, row.fileOwner), 0);
        std::string planted = dir.Path("shared/" + BackupName(path, dead, "Ab12Cd"));
        switch (row.kind) {
        case Row::File:
            dir.Write("shared/" + Leaf(planted), "planted", 0600);
            break;
        case Row::Link:
            ASSERT_EQ(symlink("/etc/shadow", planted.c_str()), 0);
            break;
        case Row::SecondName:
            ASSERT_EQ(link(dir.Write("root's", "r", 0600).c_str(), planted.c_str()), 0);
            break;
        case Row::Fifo:
            ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0);
            break;
        }
        ASSERT_EQ(lchown(planted.c_str(), row.owner, row.owner), 0);
        Names expected = row.reported ? Names{planted} : Names{};
        if (std::string(row.what).find("for nobody") == std::string::npos) {
            EXPECT_EQ(SaveSideFiles::FindBackups(path), expected);
            continue;
        }
        EXPECT_CHILD_OK([&]() -> std::string {
            if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
            if (getuid() != kNobody) return "SKIP nobody is not 65534 here";
            return SaveSideFiles::FindBackups(path) == expected ? "" : "reported otherwise";
        });
    }
}

// However many backups there are, the alert names a few and counts the
// rest, and stays small enough for its button to be on the screen.
TEST(SaveBackups, AlertNamesAFewAndCountsTheRest) {
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", "content");
    pid_t dead = DeadPid();
    Names names;
    for (int i = 0; i < 200; i++) {
        char random[8];
        std::snprintf(random, sizeof random, "R%05d", i);
        names.push_back(dir.Path(BackupName(path, dead, random)));
        dir.Write(Leaf(names.back()), "old", 0600);
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(SaveSideFiles::FindBackups(path), names);

    Editor editor({path});
    std::string text = PutBackQuestion("doc.bin");
    for (size_t i = 0; i < HEWindow::kBackupsListed; i++)
        text += "\n" + names[i];
    text += "\nand " + std::to_string(names.size() - HEWindow::kBackupsListed) + " more";
    EXPECT_EQ(editor.driver.AlertText(), text);
    for (const platform::WindowInfo& info : editor.driver.Windows()) {
        if (info.isAlert) {
            EXPECT_LT(info.frame.Height(), 600) << "as tall as the screen";
        }
    }
    ASSERT_TRUE(editor.driver.AnswerAlert("Leave As Is"));

    // One more than the few is named rather than counted.
    Names six(names.begin(), names.begin() + HEWindow::kBackupsListed + 1);
    std::string all = InterruptedText("doc.bin");
    for (const std::string& name : six)
        all += "\n" + name;
    EXPECT_EQ(HEWindow::InterruptedSaveText("doc.bin", six), all);
}
