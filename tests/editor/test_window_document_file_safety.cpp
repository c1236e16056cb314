// What a save must keep whatever happens: the old content until the new is
// safely written (a failed flush, a process killed at any step of an
// in-place save), the file's owner, group, mode and extended attributes, and
// the files of others behind links planted in shared folders. Faults are
// injected as SaveFaults.h says.
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "DocumentFile.h"
#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "SaveFaults.h"
#include "SaveSideFiles.h"

using apptest::ScratchDir;
using Names = std::vector<std::string>;

using namespace savetest;

// A flush that fails is a failed save: the file keeps its old bytes and
// nothing is left beside it, on both ways of saving. Only when the flush of
// the restored file fails too does the backup stay, being then the only sure
// copy of the old content.
TEST(DocumentFileSafety, FailedFlushKeepsTheOriginal) {
    struct Row {
        const char* what;
        bool inPlace;  // a second hard link makes the save rewrite in place
        faults::Plan plan;
        bool backupStays;
    } rows[] = {
        {"replacing: the new file's flush", false, {"fsync", 1, true}, false},
        {"in place: the backup's flush", true, {"fsync", 1}, false},
        {"in place: the folder's flush after naming the backup", true, {"fsync", 2}, false},
        {"in place: the rewritten file's flush", true, {"fsync", 3}, false},
        {"in place: every flush from the rewritten file's on", true, {"fsync", 3, true}, true},
    };
    const std::string old = Pattern(10000), edited = "new" + old;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Write("doc.bin", old);
        if (row.inPlace) {
            ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
        }
        Names names = dir.Names();
        ino_t inode = Stat(path).st_ino;

        faults::Arm(row.plan);
        status_t status = Save(dir.root, "doc.bin", edited);
        faults::Disarm();
        EXPECT_EQ(status, B_IO_ERROR);
        EXPECT_EQ(dir.Read("doc.bin"), old);
        EXPECT_EQ(Stat(path).st_ino, inode);
        std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
        for (const std::string& backup : backups)
            names.push_back(Leaf(backup));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(dir.Names(), names);
        EXPECT_EQ(backups.size(), row.backupStays ? 1u : 0u);
        for (const std::string& backup : backups)
            EXPECT_EQ(ScratchDir::ReadPath(backup), old);
    }
}

// Every change of name a save makes is flushed to the folder before the
// save goes on or reports success: else a power cut after a save that said
// it was done could bring the old file back, or lose the backup. Seen from
// inside each flush: what the folder held when it was flushed.
TEST(DocumentFileSafety, FolderIsFlushedAfterEveryRename) {
    struct Moment {
        bool folder;  // the flush was of the file's folder
        bool saved;   // the name held the new bytes
        size_t backups;
    };
    struct Row {
        const char* what;
        bool exists, inPlace;
        bool (*flushed)(const Moment&);
    } rows[] = {
        {"a new file, once it has its name", false, false, [](const Moment& m) { return m.folder && m.saved; }},
        {"a replaced file, once the new one has the name", true, false,
         [](const Moment& m) { return m.folder && m.saved; }},
        {"in place: the backup's name, before the rewrite", true, true,
         [](const Moment& m) { return m.folder && !m.saved && m.backups == 1; }},
        {"in place: the backup's removal, after the rewrite", true, true,
         [](const Moment& m) { return m.folder && m.saved && m.backups == 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Path("doc.bin");
        if (row.exists) dir.Write("doc.bin", "old");
        if (row.inPlace) {
            ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
        }
        ino_t folder = Stat(dir.root).st_ino;
        std::vector<Moment> moments;
        faults::during = [&] {
            struct stat st {};
            fstat(faults::fsyncFd, &st);
            Names names = dir.Names();
            size_t backups = size_t(std::count_if(names.begin(), names.end(), [](const std::string& name) {
                return name.find(".tarnwicket-backup-") != std::string::npos;
            }));
            moments.push_back({S_ISDIR(st.st_mode) && st.st_ino == folder, dir.Read("doc.bin") == "new", backups});
        };
        faults::Arm({"fsync", 1, true, faults::Act::Call});
        status_t status = Save(dir.root, "doc.bin", "new");
        faults::Disarm();
        ASSERT_EQ(status, B_OK);
        EXPECT_TRUE(std::any_of(moments.begin(), moments.end(), row.flushed)) << moments.size() << " flushes";
    }
}

// The backup of a save still running is not reported as left over; the one
// a failed save could not do without is, at once, in the window.
TEST(DocumentFileSafety, BackupsAreReportedOnlyOnceTheSaveIsOver) {
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", "old");
    ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
    std::vector<std::string> during = {"not called"};
    faults::during = [&] { during = SaveSideFiles::FindBackups(path); };
    faults::Arm({"fsync", 3, false, faults::Act::Call});
    EXPECT_EQ(Save(dir.root, "doc.bin", "new"), B_OK);
    faults::Disarm();
    EXPECT_TRUE(during.empty()) << "listed while the save ran: " << during[0];
    EXPECT_EQ(dir.Names(), (Names{"doc.bin", "other.bin"}));

    apptest::Editor editor({path});
    HEWindow* w = editor.Document("doc.bin");
    ASSERT_NE(w, nullptr);
    editor.driver.Type(w, "AB");
    faults::Arm({"fsync", 3, true});  // the rewritten file's flush, and the restored one's
    editor.Command(w, 's');
    EXPECT_EQ(editor.driver.AlertText(), HEWindow::WarnUserText(B_IO_ERROR, "doc.bin"));
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    faults::Disarm();
    std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(editor.driver.AlertText(),
              "A save of \"doc.bin\" was interrupted. A copy of its previous content is kept in:\n" + backups[0]);
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    EXPECT_TRUE(editor.Modified(w));
    EXPECT_EQ(ScratchDir::ReadPath(backups[0]), "new") << "the copy holds what the file held";
}

// A save rewriting a large file in place, killed at each of its steps: the
// file is the old content, or the new; where it is anything else a whole
// copy of the old content is left, and the next opening puts it back. The
// temporary a kill leaves goes with the next save into the folder.
TEST(DocumentFileSafety, KilledInPlaceSaveLeavesOldOrNewOrABackup) {
    enum Outcome { Old, Mixed, New };
    struct Row {
        const char* what;
        faults::Plan plan;
        Outcome file;
        bool backup;
    } rows[] = {
        // 32 MiB written in 4 MiB pieces: the backup is pieces 1-8, the
        // rewrite (one byte longer) 9-17.
        {"copying the old content", {"pwrite", 4, false, faults::Act::KillHalfway}, Old, false},
        {"before the copy takes its backup name", {"rename", 1, false, faults::Act::Kill}, Old, false},
        {"backup named, folder not flushed", {"fsync", 2, false, faults::Act::Kill}, Old, true},
        {"rewriting the file", {"pwrite", 12, false, faults::Act::KillHalfway}, Mixed, true},
        {"rewritten, not flushed", {"fsync", 3, false, faults::Act::Kill}, New, true},
        {"flushed, before the backup goes", {"unlink", 1, false, faults::Act::Kill}, New, true},
        {"after the backup went", {"fsync", 4, false, faults::Act::Kill}, New, false},
    };
    const std::string old = Pattern(size_t(32) << 20), edited = "N" + old;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Write("doc.bin", old);
        ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);

        std::string end = EndOfChild([&] {
            faults::Arm(row.plan);
            Save(dir.root, "doc.bin", edited);
            return 0;
        });
        ASSERT_EQ(end, "killed");

        std::string now = dir.Read("doc.bin");
        Outcome seen = now == old ? Old : now == edited ? New : Mixed;
        EXPECT_EQ(seen, row.file);
        EXPECT_EQ(dir.Read("other.bin"), now) << "still one file";
        std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
        ASSERT_EQ(backups.size(), row.backup ? 1u : 0u);
        if (row.backup) {
            EXPECT_TRUE(ScratchDir::ReadPath(backups[0]) == old) << "the backup is whole";
            // Opening the file offers to put the old content back.
            apptest::Editor editor({path});
            EXPECT_EQ(editor.driver.AlertText(), HEWindow::PutBackText("doc.bin", backups));
            ASSERT_TRUE(editor.driver.AnswerAlert("Put Back"));
            EXPECT_EQ(editor.driver.AlertText(), "");
            HEWindow* w = editor.Document("doc.bin");
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(editor.Bytes(w) == old) << "the window reads what was put back";
            EXPECT_TRUE(dir.Read("doc.bin") == old);
            EXPECT_EQ(SaveSideFiles::FindBackups(path), Names{});
        }

        // The next save leaves the folder as the files.
        ASSERT_EQ(Save(dir.root, "doc.bin", "next"), B_OK);
        EXPECT_EQ(dir.Names(), (Names{"doc.bin", "other.bin"})) << "no temporary or backup left";
    }
}

// Where the file's folder takes no new files, the backup goes to the user's
// state folder, on whatever file system that is.
TEST(DocumentFileSafety, BackupInTheStateFolderWhereTheFoldersIsClosed) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("state"));
    std::filesystem::create_directory(dir.Path("closed"));
    const std::string old = Pattern(size_t(9) << 20), edited = "N" + old;
    std::string path = dir.Write("closed/doc.bin", old);
    // Its owner's backup, wherever it lies, counts for everyone.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    chmod(dir.Path("state").c_str(), 0777);
    chmod(dir.Path("closed").c_str(), 0555);
    std::string before = std::getenv("XDG_STATE_HOME") != nullptr ? std::getenv("XDG_STATE_HOME") : "";
    setenv("XDG_STATE_HOME", dir.Path("state").c_str(), 1);

    std::string end = EndOfChild([&] {
        if (!apptest::BecomeOrdinaryUser()) return 3;
        faults::Arm({"pwrite", 5, false, faults::Act::KillHalfway});  // the backup is pieces 1-3
        Save(dir.Path("closed"), "doc.bin", edited);
        return 0;
    });
    if (end == "exit 3") GTEST_SKIP() << "cannot drop privileges";
    ASSERT_EQ(end, "killed");
    std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].rfind(dir.Path("state/tarnwicket/backup/"), 0), 0u) << backups[0];
    EXPECT_TRUE(ScratchDir::ReadPath(backups[0]) == old);
    EXPECT_TRUE(dir.Read("closed/doc.bin") != old);
    EXPECT_EQ(Stat(dir.Path("state/tarnwicket/backup")).st_mode & 0777, 0700u);

    // A save that completes removes its own backup and leaves no other.
    EXPECT_CHILD_OK([&]() -> std::string {
        if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
        status_t status = Save(dir.Path("closed"), "doc.bin", "done");
        return status == B_OK ? "" : "status " + std::to_string(status);
    });
    EXPECT_EQ(dir.Read("closed/doc.bin"), "done");
    EXPECT_EQ(SaveSideFiles::FindBackups(path), backups) << "only the killed save's copy is there";
    setenv("XDG_STATE_HOME", before.c_str(), 1);
}

// What killed saves left in a folder goes with the next save into it, of
// any file and by either way of saving: the temporaries whose process is
// gone and that nobody holds locked. Backups stay (they may hold the only
// copy of something), and so do a live save's temporary, another user's
// files, links and other names.
TEST(DocumentFileSafety, TemporariesOfDeadSavesAreRemoved) {
    std::string dead = std::to_string(DeadPid()), live = std::to_string(getppid());
    struct Row {
        std::string name;
        enum { Ours, Nobodys, Link, Locked } kind;
        bool removed;
    } rows[] = {
        {".doc.bin.tarnwicket-" + dead + "-Ab12Cd", Row::Ours, true},
        {".other.bin.tarnwicket-" + dead + "-Qq11Rr", Row::Ours, true},
        {"." + std::string(150, 'n') + ".tarnwicket-" + dead + "-Zz99Yy", Row::Ours, true},
        {".doc.bin.tarnwicket-" + live + "-Xy34Zw", Row::Ours, false},
        {".doc.bin.tarnwicket-" + dead + "-Lo12Ck", Row::Locked, false},  // its writer runs elsewhere
        {".doc.bin.tarnwicket-" + dead + "-No12Bo", Row::Nobodys, false},
        {".doc.bin.tarnwicket-" + dead + "-Li12Nk", Row::Link, false},
        {".doc.bin.tarnwicket-backup-" + dead + "-Ab12Cd", Row::Ours, false},
        {".doc.bin.tarnwicket-backup-1-2-3-" + dead + "-Ab12Cd", Row::Ours, false},
        {".doc.bin.tarnwicket-" + dead + "-toolong", Row::Ours, false},
        {"doc.bin.tarnwicket-" + dead + "-Vi51Bl", Row::Ours, false},
    };
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replacing");
        ScratchDir dir;
        dir.Write("doc.bin", "old");
        if (inPlace) {
            ASSERT_EQ(link(dir.Path("doc.bin").c_str(), dir.Path("second.bin").c_str()), 0);
        }
        std::string victim = dir.Write("victim", "v");
        Names kept{"doc.bin", "victim"};
        if (inPlace) kept.push_back("second.bin");
        std::vector<int> locks;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            std::string path = dir.Path(row.name);
            if (row.kind == Row::Link) {
                ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
            } else {
                dir.Write(row.name, std::string(1000, 't'), 0600);
            }
            if (row.kind == Row::Nobodys && lchown(path.c_str(), 65534, 65534) != 0) continue;
            if (row.kind == Row::Locked) {
                locks.push_back(open(path.c_str(), O_RDONLY));
                ASSERT_EQ(flock(locks.back(), LOCK_EX), 0);
            }
            if (!row.removed) kept.push_back(row.name);
        }
        ASSERT_EQ(Save(dir.root, "doc.bin", "new"), B_OK);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(dir.Names(), kept);
        EXPECT_EQ(dir.Read("doc.bin"), "new");
        EXPECT_EQ(dir.Read("victim"), "v");
        for (int fd : locks)
            close(fd);
    }
}

// Owner, group, set-id bits, extended attributes and an access list come
// over to the replacing file. As root every owner can be given.
TEST(DocumentFileSafety, ReplacedFileKeepsOwnerModeAndAttributes) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 02640), 0);
    // A POSIX access list in the kernel's form: a header, then (tag, permissions,
    // id) for the owner, user 1234, the group, the mask and others.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    struct {
        uint32_t version = 2;
        Entry entries[5] = {{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    } acl;
    bool attributes = setxattr(path.c_str(), "user.note", "kept", 4, 0) == 0 &&
                      setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
    ino_t inode = Stat(path).st_ino;

    ASSERT_EQ(Save(dir.root, "doc.bin", "new"), B_OK);
    struct stat st = Stat(path);
    EXPECT_NE(st.st_ino, inode) << "replaced, not rewritten";
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(dir.Read("doc.bin"), "new");
    EXPECT_EQ(dir.Names(), Names{"doc.bin"});
    if (!attributes) GTEST_SKIP() << "no extended attributes or access lists on " << dir.root;
    char value[256];
    ssize_t n = getxattr(path.c_str(), "user.note", value, sizeof value);
    EXPECT_EQ(std::string(value, size_t(n > 0 ? n : 0)), "kept");
    n = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    ASSERT_EQ(n, ssize_t(sizeof acl));
    EXPECT_EQ(std::memcmp(value, &acl, sizeof acl), 0);
}

// An ordinary user (nobody) saving a file of another owner or group that it
// may write, in a plain folder and in a sticky one like the system's
// temporary folder: a new file could not be given that owner or group (and
// the sticky folder refuses the rename), so the file is rewritten in place
// and keeps them, and the backup goes.
TEST(DocumentFileSafety, SomeoneElsesFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    struct Row {
        const char* what;
        mode_t folderMode;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool hardLinked = false;
    } rows[] = {
        {"root's, plain folder", 0777, 0, 0, 0666},
        {"root's, sticky folder", 01777, 0, 0, 0666},
        // Rewritten in place for its second name; the write drops the
        // set-user-id bit, and the owner gives it back.
        {"nobody's own, set-user-id, hard-linked", 0777, 65534, 65534, 04755, true},
        // (A set-group-id bit would go: the kernel drops it on a write by
        // someone outside the group.)
        {"nobody's, shared with root's group", 0777, 65534, 0, 0660},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::filesystem::create_directory(dir.Path("shared"));
        chmod(dir.Path("shared").c_str(), row.folderMode);
        std::string path = dir.Write("shared/doc.bin", "before");
        ASSERT_EQ(chown(path.c_str(), row.owner, row.group), 0);
        ASSERT_EQ(chmod(path.c_str(), row.mode), 0);
        if (row.hardLinked) {
            ASSERT_EQ(link(path.c_str(), dir.Path("second.bin").c_str()), 0);
        }
        ino_t inode = Stat(path).st_ino;
        EXPECT_CHILD_OK([&]() -> std::string {
            if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
            if (getuid() != 65534) return "SKIP nobody is not 65534 here";
            status_t status = Save(dir.Path("shared"), "doc.bin", "written by nobody");
            return status == B_OK ? "" : "status " + std::to_string(status);
        });
        struct stat st = Stat(path);
        EXPECT_EQ(st.st_uid, row.owner);
        EXPECT_EQ(st.st_gid, row.group);
        EXPECT_EQ(st.st_mode & 07777, row.mode);
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(dir.Read("shared/doc.bin"), "written by nobody");
        Names names;
        for (auto& item : std::filesystem::directory_iterator(dir.Path("shared")))
            names.push_back(item.path().filename().string());
        EXPECT_EQ(names, Names{"doc.bin"});
    }
}

// Saves into a folder on another file system than the system's temporary
// folder: a tmpfs mounted for the test where that is allowed, otherwise
// /dev/shm if it is one.
TEST(DocumentFileSafety, SavesOnAnotherFileSystem) {
    ScratchDir dir;
    std::string folder = dir.Path("mounted");
    std::filesystem::create_directory(folder);
    bool mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m,mode=0777") == 0;
    std::string base;
    if (mounted) {
        base = folder;
    } else if (Stat("/dev/shm").st_dev != Stat(dir.root).st_dev && access("/dev/shm", W_OK) == 0) {
        ScratchDir probe;  // only for a fresh name
        base = "/dev/shm/" + Leaf(probe.root);
        std::filesystem::create_directory(base);
    } else {
        GTEST_SKIP() << "no second file system to save on";
    }
    ASSERT_NE(Stat(base).st_dev, Stat(dir.root).st_dev);
    EXPECT_EQ(Save(base, "new.bin", "created"), B_OK);
    EXPECT_EQ(Save(base, "new.bin", "replaced"), B_OK);
    ASSERT_EQ(link((base + "/new.bin").c_str(), (base + "/link.bin").c_str()), 0);
    EXPECT_EQ(Save(base, "new.bin", "in place"), B_OK);
    EXPECT_EQ(ScratchDir::ReadPath(base + "/link.bin"), "in place");
    Names names;
    for (auto& item : std::filesystem::directory_iterator(base))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"link.bin", "new.bin"}));
    if (mounted)
        umount(folder.c_str());
    else
        std::filesystem::remove_all(base);
}

// A link in a sticky folder that anyone may write is followed only when it
// belongs to the saver or to the folder's owner, as the kernel's
// protected_symlinks rule has it; otherwise the save is refused and the
// file it points at stays.
TEST(DocumentFileSafety, LinksInStickyFoldersAreFollowedOnlyFromTrustedOwners) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of other users";
    struct Row {
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } rows[] = {
        {01777, 0, 12345, false},     // planted by another user
        {01777, 12345, 12345, true},  // the folder's owner's
        {01777, 12345, 0, true},      // the saver's
        {0777, 0, 12345, true},       // not sticky
        {01775, 0, 12345, true},      // sticky, but not open to everyone
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.folderMode) + " " + std::to_string(row.folderOwner) + " " +
                     std::to_string(row.linkOwner));
        ScratchDir dir;
        std::string target = dir.Write("victim.bin", "victim's");
        std::filesystem::create_directory(dir.Path("shared"));
        ASSERT_EQ(symlink(target.c_str(), dir.Path("shared/x.bin").c_str()), 0);
        ASSERT_EQ(lchown(dir.Path("shared/x.bin").c_str(), row.linkOwner, row.linkOwner), 0);
        ASSERT_EQ(chown(dir.Path("shared").c_str(), row.folderOwner, row.folderOwner), 0);
        ASSERT_EQ(chmod(dir.Path("shared").c_str(), row.folderMode), 0);

        EXPECT_EQ(Save(dir.Path("shared"), "x.bin", "saved"), row.followed ? B_OK : B_PERMISSION_DENIED);
        EXPECT_EQ(dir.Read("victim.bin"), row.followed ? "saved" : "victim's");
        EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("shared/x.bin")));
    }
}
