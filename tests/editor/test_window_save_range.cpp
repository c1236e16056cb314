// A rewrite in place backs up only the range of the file it changes: the
// backup is about that range, not the file, holes stay holes, the saved
// bytes are the document's, and a save killed at any step leaves the old
// file or the new one once what it kept is put back. With no room for the
// backup the save is refused and nothing changes.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>

#include "Document.h"
#include "DocumentFile.h"
#include "DocumentOpen.h"
#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "FileIO.h"
#include "InPlaceSave.h"
#include "RangeBackup.h"
#include "SaveFaults.h"
#include "SaveSideFiles.h"

using apptest::ScratchDir;
using namespace savetest;
using Names = std::vector<std::string>;

namespace {

// A file's content as runs of bytes over zeros, so that a model of a file
// of many GB costs what its runs do.
struct Sparse {
    int64 size = 0;
    std::map<int64, std::string> runs;

    // [at, at + removed) becomes `inserted`.
    void Splice(int64 at, int64 removed, const std::string& inserted) {
        std::map<int64, std::string> next;
        int64 shift = int64(inserted.size()) - removed;
        for (const auto& [start, bytes] : runs) {
            int64 end = start + int64(bytes.size());
            if (start < at) next[start] = bytes.substr(0, size_t(std::min(end, at) - start));
            if (end > at + removed) {
                int64 from = std::max(start, at + removed);
                next[from + shift] = bytes.substr(size_t(from - start));
            }
        }
        if (!inserted.empty()) next[at] = inserted;
        runs = std::move(next);
        size += shift;
    }

    // Bytes of the runs in [at, at + count).
    int64 DataIn(int64 at, int64 count) const {
        int64 total = 0;
        for (const auto& [start, bytes] : runs) {
            int64 from = std::max(start, at), to = std::min(start + int64(bytes.size()), at + count);
            total += std::max(to - from, int64(0));
        }
        return total;
    }

    std::string Write(const std::string& path) const {
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        for (const auto& [start, bytes] : runs)
            if (pwrite(fd, bytes.data(), bytes.size(), off_t(start)) != ssize_t(bytes.size())) return "";
        if (ftruncate(fd, off_t(size)) != 0) return "";
        close(fd);
        return path;
    }
};

// The content as the size and every non-zero byte with its offset, hashed:
// equal for equal content however the holes lie.
struct Digest {
    uint64_t hash = 1469598103934665603ull;
    int64 size = 0;
    void Add(int64 at, unsigned char byte) {
        for (int i = 0; i < 8; i++)
            hash = (hash ^ uint8(at >> (8 * i))) * 1099511628211ull;
        hash = (hash ^ byte) * 1099511628211ull;
    }
    bool operator==(const Digest& o) const { return hash == o.hash && size == o.size; }
};

Digest DigestOf(const Sparse& model) {
    Digest d;
    d.size = model.size;
    for (const auto& [start, bytes] : model.runs)
        for (size_t i = 0; i < bytes.size(); i++)
            if (bytes[i] != 0) d.Add(start + int64(i), uint8(bytes[i]));
    return d;
}

Digest DigestOf(const std::string& path) {
    Digest d;
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    d.size = st.st_size;
    std::vector<unsigned char> buffer(1 << 20);
    for (off_t at = 0; at < st.st_size;) {
        off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        for (off_t p = data; p < hole;) {
            ssize_t n = pread(fd, buffer.data(), std::min(size_t(hole - p), buffer.size()), p);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; i++)
                if (buffer[size_t(i)] != 0) d.Add(int64(p + i), buffer[size_t(i)]);
            p += n;
        }
        at = hole;
    }
    close(fd);
    return d;
}

int64 BytesOnDisk(const std::string& path) { return int64(Stat(path).st_blocks) * 512; }

// A file of `size` bytes: 4 MiB of data at the start, 64 KiB across the
// middle, 64 KiB at the end, holes between.
Sparse Fixture(int64 size) {
    Sparse model;
    model.size = size;
    model.runs[0] = Pattern(size_t(4) << 20);
    model.runs[size / 2 - 20000] = Pattern(65536).substr(3);
    model.runs[size - 65536] = Pattern(65536).substr(5) + "tail!";
    return model;
}

struct Edit {
    const char* what;
    int64 (*at)(int64 size);
    int64 removed;
    std::string inserted;
    int64 (*backupLength)(int64 size);  // of the range the backup holds, which starts at `at`
};

// Applies the edit to the document as the panes would: one typed byte over
// another, or a deletion and an insertion.
void Apply(Document* doc, int64 at, int64 removed, const std::string& inserted) {
    if (removed == 1 && inserted.size() == 1) {
        ASSERT_EQ(doc->Overwrite(at, uint8(inserted[0])), 0);
        return;
    }
    if (removed > 0) {
        ASSERT_EQ(doc->Delete(at, removed), 0);
    }
    if (!inserted.empty()) {
        ASSERT_EQ(doc->Insert(at, reinterpret_cast<const uint8*>(inserted.data()), int64(inserted.size())), 0);
    }
}

const Edit kEdits[] = {
    {"one byte overwritten near the end", [](int64 s) { return s - 100; }, 1, "\x5A", [](int64) { return int64(1); }},
    {"a byte inserted in the middle", [](int64 s) { return s / 2; }, 0, "\x7A", [](int64 s) { return s - s / 2; }},
    {"a byte deleted near the start", [](int64) { return int64(10); }, 1, "", [](int64 s) { return s - 10; }},
    {"grown at the end", [](int64 s) { return s; }, 0, "more bytes", [](int64) { return int64(0); }},
    {"shrunk at the end", [](int64 s) { return s - 1000; }, 1000, "", [](int64) { return int64(1000); }},
};

// Documents read on demand (the pieces say what changed) and in memory
// (compared with the file to find it).
const int64 kSizes[] = {int64(8) << 30, int64(9) << 20};

std::unique_ptr<Document> Open(const std::string& path) {
    std::unique_ptr<Store> store;
    if (DocumentOpen::Open(entry_ref(FileIO::DirectoryOf(path), FileIO::LeafOf(path)), &store) != B_OK) return nullptr;
    return std::make_unique<Document>(std::move(store));
}

status_t SaveDocument(const ScratchDir& dir, const Document& doc) {
    return DocumentFile::Save(entry_ref(dir.root, ""), "doc.bin", SaveSource(doc), FileIdentity(), nullptr, nullptr);
}

}  // namespace

// Each edit saved in place: the backup the save made (seen as it is
// flushed) holds just the range and takes about its data on disk; the file
// is the model's bytes and keeps its holes; nothing is left beside it.
TEST(SaveRange, BackupCoversWhatTheRewriteChanges) {
    for (int64 size : kSizes) {
        for (const Edit& edit : kEdits) {
            SCOPED_TRACE(std::string(edit.what) + " of " + std::to_string(size));
            ScratchDir dir;
            Sparse model = Fixture(size);
            std::string path = model.Write(dir.Path("doc.bin"));
            ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
            int64 blocks = BytesOnDisk(path), at = edit.at(size);
            std::unique_ptr<Document> doc = Open(path);
            ASSERT_NE(doc, nullptr);
            Apply(doc.get(), at, edit.removed, edit.inserted);
            int64 dataInRange = model.DataIn(at, edit.backupLength(size));
            model.Splice(at, edit.removed, edit.inserted);

            RangeBackup seen;
            int64 backupOnDisk = -1;
            faults::during = [&] {
                RangeBackup::Read(faults::fsyncFd, &seen);
                struct stat st;
                fstat(faults::fsyncFd, &st);
                backupOnDisk = int64(st.st_blocks) * 512;
            };
            faults::Arm({"fsync", 1, false, faults::Act::Call});  // the backup's flush
            ASSERT_EQ(SaveDocument(dir, *doc), B_OK);
            faults::Disarm();

            EXPECT_EQ(seen.offset, at);
            EXPECT_EQ(seen.length, edit.backupLength(size));
            EXPECT_EQ(seen.size, size);
            // Its data, the header, and the blocks the range begins and ends in.
            EXPECT_LE(backupOnDisk, dataInRange + (int64(64) << 10)) << "about the range's data";
            EXPECT_TRUE(DigestOf(path) == DigestOf(model)) << "the document's bytes";
            // A document in memory writes every byte of what it rewrites.
            int64 written = size > DocumentOpen::kLargestInMemory ? 0 : model.size - at;
            EXPECT_LE(BytesOnDisk(path), blocks + written + (int64(1) << 20)) << "holes kept";
            EXPECT_EQ(dir.Names(), (Names{"doc.bin", "other.bin"}));
        }
    }
}

// Each edit saved in place and killed at each step of the save: the file is
// the old or the new content, or the backup stays and opening the file puts
// the old content back exactly (bytes and length), for the window to read.
TEST(SaveRange, KilledSaveLeavesOldOrNewOnceRecovered) {
    enum Outcome { Old, New, Backup };
    struct Moment {
        const char* what;
        faults::Plan plan;
        bool thenRewrite;  // the plan runs the backup's flush, then kills the rewrite's first write half way
        Outcome outcome;
    } moments[] = {
        {"copying the old bytes", {"write", 1, false, faults::Act::KillHalfway}, false, Old},
        {"backup named, folder not flushed", {"fsync", 2, false, faults::Act::Kill}, false, Backup},
        {"rewriting the file", {"fsync", 1, false, faults::Act::Call}, true, Backup},
        {"rewritten, not flushed", {"fsync", 3, false, faults::Act::Kill}, false, Backup},
        {"flushed, before the backup goes", {"unlink", 1, false, faults::Act::Kill}, false, Backup},
        {"after the backup went", {"fsync", 4, false, faults::Act::Kill}, false, New},
    };
    for (int64 size : kSizes) {
        for (const Edit& edit : kEdits) {
            for (const Moment& moment : moments) {
                SCOPED_TRACE(std::string(edit.what) + " of " + std::to_string(size) + ", killed " + moment.what);
                ScratchDir dir;
                Sparse old = Fixture(size), edited = old;
                int64 at = edit.at(size);
                edited.Splice(at, edit.removed, edit.inserted);
                std::string path = old.Write(dir.Path("doc.bin"));
                ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
                std::unique_ptr<Document> doc = Open(path);
                ASSERT_NE(doc, nullptr);
                Apply(doc.get(), at, edit.removed, edit.inserted);

                std::string end = EndOfChild([&] {
                    faults::during = [] { faults::Arm({"write", 1, false, faults::Act::KillHalfway}); };
                    faults::Arm(moment.plan);
                    SaveDocument(dir, *doc);
                    return 0;
                });
                doc.reset();
                // A rewrite that only cuts the file writes nothing to be killed in.
                bool finished = moment.thenRewrite && end == "exit 0";
                if (!finished) {
                    ASSERT_EQ(end, "killed");
                }
                Outcome expected = finished ? New : moment.outcome;
                std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
                ASSERT_EQ(backups.size(), expected == Backup ? 1u : 0u);
                if (expected == Backup) {
                    int fd = open(backups[0].c_str(), O_RDONLY);
                    RangeBackup range;
                    EXPECT_EQ(RangeBackup::Read(fd, &range), B_OK);
                    close(fd);
                    EXPECT_EQ(range.offset, at);
                    EXPECT_EQ(range.length, edit.backupLength(size));
                    apptest::Editor editor({path});
                    EXPECT_EQ(editor.driver.AlertText(), HEWindow::PutBackText("doc.bin", backups));
                    ASSERT_TRUE(editor.driver.AnswerAlert("Put Back"));
                    EXPECT_EQ(editor.driver.AlertText(), "");
                    HEWindow* w = editor.Document("doc.bin");
                    ASSERT_NE(w, nullptr);
                    int64 length = editor.Read(w, [&] { return apptest::Editor::Pane(w)->document->Length(); });
                    EXPECT_EQ(length, size) << "the window reads the old length";
                    EXPECT_EQ(SaveSideFiles::FindBackups(path), Names{});
                }
                EXPECT_TRUE(DigestOf(path) == DigestOf(expected == New ? edited : old))
                    << (expected == New ? "new" : "old") << " content expected";
                EXPECT_EQ(Stat(path).st_size, expected == New ? edited.size : size);
            }
        }
    }
}

// A disk with no room for the backup: the save is refused before anything
// changes, and the alert says why and what to do; a backup folder on
// another disk with room takes the backup instead; a change that needs
// only a small backup is saved all the same.
TEST(SaveRange, NoRoomForTheBackupRefusesTheSave) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    struct Row {
        const char* what;
        bool stateOnTheSameDisk;
        bool nearTheEnd;  // else at the start: the backup is the whole file
        bool saved;
    } rows[] = {
        {"the whole file, nowhere else to go", true, false, false},
        {"the whole file, the backup folder elsewhere", false, false, true},
        {"a byte near the end", true, true, true},
    };
    const std::string old = Pattern(size_t(5) << 20);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string small = dir.Path("small");
        std::filesystem::create_directory(small);
        ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8m,mode=0777"), 0);
        struct Unmount {
            std::string at;
            ~Unmount() { umount(at.c_str()); }
        } unmount{small};
        std::string path = small + "/doc.bin";
        dir.Write("small/doc.bin", old);
        ASSERT_EQ(link(path.c_str(), (small + "/other.bin").c_str()), 0);
        std::string state = row.stateOnTheSameDisk ? small + "/state" : dir.Path("state");
        struct StateFolder {
            std::string before = std::getenv("XDG_STATE_HOME") != nullptr ? std::getenv("XDG_STATE_HOME") : "";
            ~StateFolder() { setenv("XDG_STATE_HOME", before.c_str(), 1); }
        } restore;
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        {
            apptest::Editor editor({path});
            HEWindow* w = editor.Document("doc.bin");
            ASSERT_NE(w, nullptr);
            std::string edited = old;
            int64 at = row.nearTheEnd ? int64(old.size()) - 100 : 0;
            editor.driver.WithLocked(w, [&] { apptest::Editor::Pane(w)->Goto(at); });
            editor.driver.Key(w, B_LEFT_ARROW);  // the caret before the byte, nothing selected
            editor.driver.Type(w, "41");
            edited.insert(size_t(at), 1, 'A');
            ASSERT_EQ(editor.Bytes(w), edited);
            editor.Command(w, 'S');
            if (row.saved) {
                std::string alert = editor.driver.AlertText();
                if (!alert.empty()) editor.driver.AnswerAlert("OK");
                EXPECT_EQ(alert, "");
                EXPECT_FALSE(editor.Modified(w));
                EXPECT_TRUE(ScratchDir::ReadPath(path) == edited);
            } else {
                EXPECT_EQ(editor.driver.AlertText(), HEWindow::NoRoomText("doc.bin", {int64(old.size()), small}));
                ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
                EXPECT_TRUE(editor.Modified(w));
                EXPECT_TRUE(ScratchDir::ReadPath(path) == old) << "the file is unchanged";
            }
            EXPECT_EQ(SaveSideFiles::FindBackups(path), Names{});
            Names names;
            for (auto& item : std::filesystem::directory_iterator(small))
                names.push_back(item.path().filename().string());
            std::sort(names.begin(), names.end());
            Names expected{"doc.bin", "other.bin"};
            if (row.stateOnTheSameDisk && std::filesystem::exists(state)) expected.push_back("state");
            EXPECT_EQ(names, expected) << "nothing left beside the file";
        }
    }
}

// A save that can neither finish nor put the old bytes back keeps the part
// it backed up: the window says so at once, and the next opening puts it
// back.
TEST(SaveRange, FailedSaveThatCannotPutBackKeepsThePart) {
    ScratchDir dir;
    const std::string old = Pattern(size_t(3) << 20);
    std::string path = dir.Write("doc.bin", old);
    ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
    {
        apptest::Editor editor({path});
        HEWindow* w = editor.Document("doc.bin");
        ASSERT_NE(w, nullptr);
        editor.driver.Key(w, B_DOWN_ARROW, B_COMMAND_KEY);
        editor.driver.Type(w, "41");      // at the end: the backup holds no byte
        faults::Arm({"fsync", 3, true});  // the rewritten file's flush, and the restored one's
        editor.Command(w, 's');
        EXPECT_EQ(editor.driver.AlertText(), HEWindow::WarnUserText(B_IO_ERROR, "doc.bin"));
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        faults::Disarm();
        std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(editor.driver.AlertText(), HEWindow::KeptPartText("doc.bin", backups));
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        EXPECT_TRUE(editor.Modified(w));
    }
    apptest::Editor editor({path});
    ASSERT_TRUE(editor.driver.AnswerAlert("Put Back"));
    EXPECT_TRUE(dir.Read("doc.bin") == old) << "cut back to its old length";
    EXPECT_EQ(dir.Names(), (Names{"doc.bin", "other.bin"}));
}

// The part an interrupted save kept is put back only onto what that save
// left: once a later save has written the whole document, it goes (put back
// then, it would mix), while a whole copy of an older content stays.
TEST(SaveRange, ALaterSaveDropsThePartsOfOlderContent) {
    ScratchDir dir;
    Sparse old = Fixture(int64(9) << 20);
    std::string path = old.Write(dir.Path("doc.bin"));
    ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
    std::string whole = dir.Path(".doc.bin.tarnwicket-backup-" +
                                 [&] {
                                     int fd = open(path.c_str(), O_RDONLY);
                                     std::string identity = SaveSideFiles::IdentityOf(fd);
                                     close(fd);
                                     return identity;
                                 }() +
                                 "-" + std::to_string(DeadPid()) + "-WHOLE1");
    dir.Write(Leaf(whole), "a copy of older content", 0600);
    std::unique_ptr<Document> doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Apply(doc.get(), old.size - 100, 1, "\x5A");
    std::string end = EndOfChild([&] {
        faults::Arm({"fsync", 3, false, faults::Act::Kill});  // rewritten, not flushed
        SaveDocument(dir, *doc);
        return 0;
    });
    ASSERT_EQ(end, "killed");
    ASSERT_EQ(SaveSideFiles::FindBackups(path).size(), 2u);

    ASSERT_EQ(SaveDocument(dir, *doc), B_OK);
    EXPECT_EQ(SaveSideFiles::FindBackups(path), Names{whole});
}

// A backup whose header names another file is not put back: the alert says
// so and the backup stays; the file opens as it is.
TEST(SaveRange, ABackupOfAnotherFileIsNotPutBack) {
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", Pattern(100000));
    int fd = open(path.c_str(), O_RDONLY);
    std::string backup = dir.Path(".doc.bin.tarnwicket-backup-" + SaveSideFiles::IdentityOf(fd) + "-" +
                                  std::to_string(DeadPid()) + "-OTHER1");
    int out = open(backup.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(RangeBackup::Of("1-2-3", 100000, 10, 5).Write(fd, out), B_OK);
    close(out);
    close(fd);
    std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
    ASSERT_EQ(backups, Names{backup});

    apptest::Editor editor({path});
    ASSERT_TRUE(editor.driver.AnswerAlert("Put Back"));
    EXPECT_EQ(editor.driver.AlertText(), HEWindow::PutBackFailedText("doc.bin", B_BAD_DATA, backups));
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    EXPECT_NE(editor.Document("doc.bin"), nullptr);
    EXPECT_TRUE(dir.Read("doc.bin") == Pattern(100000));
    EXPECT_EQ(SaveSideFiles::FindBackups(path), backups);
}
