// Two saves of one file at the same moment, from two windows of one program
// and from two programs: one goes first, the other meets the changed-on-disk
// question, and the file ends as one document whole, never a mix of both.
// Each try alternates between the two ways of saving (a second hard link
// makes the save rewrite the file in place).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <Sanitizers.h>

#include "DocumentFile.h"
#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "FileIdentity.h"
#include "SaveFaults.h"
#include "SaveTarget.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

// Sanitized builds run every step several times slower; the plain build
// makes all the tries.
const int kTries = platform::kAddressSanitizer || platform::kThreadSanitizer ? 40 : 200;
const size_t kSize = size_t(256) << 10;

// What saver `who` (0 or 1) saves in try `t`: no byte equal to the
// other saver's at the same place, so that any mix shows.
std::string Content(int t, int who) {
    std::string s(kSize, 0);
    for (size_t i = 0; i < kSize; i++)
        s[i] = char(((i * 7 + i / 251 + size_t(t)) & 0x7F) | (who != 0 ? 0x80 : 0));
    return s;
}

// "A", "B", or what the file holds instead.
std::string Which(const std::string& content, int t) {
    if (content == Content(t, 0)) return "A";
    if (content == Content(t, 1)) return "B";
    return "a mix of " + std::to_string(content.size()) + " bytes";
}

// Makes the next save of `path` rewrite it in place (a second name) or
// replace it (one name).
void SetSecondName(const std::string& path, const std::string& second, bool on) {
    unlink(second.c_str());
    if (on) {
        ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
    }
}

const char kQuestion[] = "The file \"doc.bin\" was changed on disk since it was opened.\nSave anyway?";

// The window reads the file afresh (Revert), then gets `bytes` as its
// edited document.
void Refresh(Editor& editor, HEWindow* w, const std::string& bytes) {
    BMessenger(w, w).SendMessage(kRevert);
    editor.driver.WaitForIdle();
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    ASSERT_EQ(editor.driver.AlertText(), "");
    editor.driver.WithLocked(w, [&] {
        DataPane* pane = Editor::Pane(w);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        ASSERT_EQ(pane->document->Replace(Document::InMemoryStore(data, int64_t(bytes.size()))), 0);
        pane->SetModified(true);
    });
}

void WriteFd(int fd, const void* what, size_t size) { ASSERT_EQ(write(fd, what, size), ssize_t(size)); }

bool ReadFd(int fd, void* what, size_t size) { return read(fd, what, size) == ssize_t(size); }

}  // namespace

// Every part of what a file was that a rewrite can change tells it apart,
// to the nanosecond: a same-second rewrite moves only the nanoseconds, and
// a program that puts the modification time back leaves only the change
// time moved.
TEST(FileIdentity, EveryPartTellsFilesApart) {
    struct stat base {};
    base.st_dev = 10;
    base.st_ino = 20;
    base.st_size = 30;
    base.st_mtim = {1000, 500};
    base.st_ctim = {2000, 700};
    struct Row {
        const char* what;
        void (*change)(struct stat*);
    } rows[] = {
        {"device", [](struct stat* st) { st->st_dev++; }},
        {"inode", [](struct stat* st) { st->st_ino++; }},
        {"size", [](struct stat* st) { st->st_size++; }},
        {"modification second", [](struct stat* st) { st->st_mtim.tv_sec++; }},
        {"modification nanosecond", [](struct stat* st) { st->st_mtim.tv_nsec++; }},
        {"change second", [](struct stat* st) { st->st_ctim.tv_sec++; }},
        {"change nanosecond", [](struct stat* st) { st->st_ctim.tv_nsec++; }},
    };
    EXPECT_EQ(FileIdentity::Of(base), FileIdentity::Of(base));
    for (const Row& row : rows) {
        struct stat other = base;
        row.change(&other);
        EXPECT_NE(FileIdentity::Of(base), FileIdentity::Of(other)) << row.what;
    }
    struct stat accessed = base;
    accessed.st_atim.tv_sec++;
    EXPECT_EQ(FileIdentity::Of(base), FileIdentity::Of(accessed)) << "reading is no change";
    EXPECT_NE(FileIdentity::Of(base), FileIdentity()) << "a file is not no file";
}

// Both windows show the same file, read afresh; each gets its own document
// and both are told to save at once. The one that goes second is asked;
// "Cancel" leaves the first one's document, "Save" its own.
TEST(SaveTogether, TwoWindowsOfOneProgram) {
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", Content(-1, 0)), second = dir.Path("second.bin");
    Editor editor({path, path});
    std::vector<HEWindow*> windows;
    editor.WithApp([&](HEApplication* app) {
        for (int32 i = 0; i < app->CountDocumentWindows(); i++)
            windows.push_back(app->DocumentWindowAt(i));
    });
    ASSERT_EQ(windows.size(), 2u);
    for (int t = 0; t < kTries; t++) {
        SCOPED_TRACE("try " + std::to_string(t));
        SetSecondName(path, second, t % 2 == 0);
        for (int who = 0; who < 2; who++)
            Refresh(editor, windows[who], Content(t, who));
        BMessenger(windows[0], windows[0]).SendMessage(kSave);
        BMessenger(windows[1], windows[1]).SendMessage(kSave);
        editor.driver.WaitForIdle();
        ASSERT_EQ(editor.driver.AlertText(), kQuestion) << "the second save was not asked about";
        bool overwrite = t % 4 < 2;
        ASSERT_TRUE(editor.driver.AnswerAlert(overwrite ? "Save" : "Cancel"));
        ASSERT_EQ(editor.driver.AlertText(), "") << "asked once only";
        bool modified[2] = {editor.Modified(windows[0]), editor.Modified(windows[1])};
        std::string now = Which(dir.Read("doc.bin"), t);
        ASSERT_TRUE(now == "A" || now == "B") << now;
        if (overwrite) {
            EXPECT_FALSE(modified[0] || modified[1]);
        } else {
            ASSERT_NE(modified[0], modified[1]) << "exactly one kept its changes";
            EXPECT_EQ(now, modified[0] ? "B" : "A") << "the file is the one that was saved";
        }
    }
}

// Two programs, each with the file open in its window: the parent has both
// read the file afresh, then starts both saves at once and checks the file
// between tries.
TEST(SaveTogether, TwoPrograms) {
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", Content(-1, 0)), second = dir.Path("second.bin");
    struct Report {
        bool asked, modified, alertAfter;
    };
    int toChild[2][2], fromChild[2][2];
    pid_t children[2];
    for (int who = 0; who < 2; who++) {
        ASSERT_EQ(pipe(toChild[who]), 0);
        ASSERT_EQ(pipe(fromChild[who]), 0);
        children[who] = fork();
        if (children[who] == 0) {
            close(toChild[who][1]);
            close(fromChild[who][0]);
            // The editor ends before the child does, so its windows' worker
            // threads are joined as in a program that quits.
            int status = [&] {
                Editor editor({path});
                HEWindow* w = editor.Document("doc.bin");
                if (w == nullptr) return 2;
                for (int t = 0; t < kTries; t++) {
                    char go;
                    if (!ReadFd(toChild[who][0], &go, 1)) return 1;
                    Refresh(editor, w, Content(t, who));
                    if (testing::Test::HasFatalFailure()) return 3;
                    WriteFd(fromChild[who][1], "r", 1);
                    if (!ReadFd(toChild[who][0], &go, 1)) return 1;
                    BMessenger(w, w).SendMessage(kSave);
                    editor.driver.WaitForIdle();
                    Report report{editor.driver.AlertText() == kQuestion, false, false};
                    if (report.asked) editor.driver.AnswerAlert(t % 4 < 2 ? "Save" : "Cancel");
                    report.alertAfter = !editor.driver.AlertText().empty();
                    report.modified = editor.Modified(w);
                    WriteFd(fromChild[who][1], &report, sizeof report);
                }
                return 0;
            }();
            _exit(status);
        }
        close(toChild[who][0]);
        close(fromChild[who][1]);
    }
    for (int t = 0; t < kTries; t++) {
        SCOPED_TRACE("try " + std::to_string(t));
        SetSecondName(path, second, t % 2 == 0);
        char ready;
        for (int who = 0; who < 2; who++)
            WriteFd(toChild[who][1], "p", 1);
        for (int who = 0; who < 2; who++)
            ASSERT_TRUE(ReadFd(fromChild[who][0], &ready, 1));
        for (int who = 0; who < 2; who++)
            WriteFd(toChild[who][1], "s", 1);
        Report reports[2];
        for (int who = 0; who < 2; who++)
            ASSERT_TRUE(ReadFd(fromChild[who][0], &reports[who], sizeof reports[who]));
        ASSERT_NE(reports[0].asked, reports[1].asked) << "exactly one of the two is asked";
        EXPECT_FALSE(reports[0].alertAfter || reports[1].alertAfter) << "asked once only";
        int asked = reports[0].asked ? 0 : 1;
        bool overwrite = t % 4 < 2;
        EXPECT_EQ(reports[asked].modified, !overwrite);
        EXPECT_FALSE(reports[1 - asked].modified);
        std::string now = Which(dir.Read("doc.bin"), t);
        ASSERT_EQ(now, std::string(1, char('A' + (overwrite ? asked : 1 - asked))));
    }
    for (int who = 0; who < 2; who++) {
        close(toChild[who][1]);
        close(fromChild[who][0]);
        int status = 0;
        waitpid(children[who], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// A save that another keeps waiting too long (here a lock held by the test,
// as a save that hangs would hold it) is refused, the file untouched, and
// the window says why and keeps its changes; once the lock goes, it saves.
TEST(SaveTogether, ASaveKeptWaitingIsRefused) {
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", "old");
    Editor editor({path});
    HEWindow* w = editor.Document("doc.bin");
    ASSERT_NE(w, nullptr);
    editor.driver.Type(w, "AB");

    int holder = open(path.c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
    SaveTarget::lockWaitMs = 50;
    editor.Command(w, 's');
    EXPECT_EQ(editor.driver.AlertText(),
              "The file \"doc.bin\" is being saved by another window or program.\n"
              "Try again when that is done.");
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    EXPECT_EQ(dir.Read("doc.bin"), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"doc.bin"});
    EXPECT_TRUE(editor.Modified(w));

    close(holder);
    SaveTarget::lockWaitMs = 10000;
    editor.Command(w, 's');
    EXPECT_EQ(editor.driver.AlertText(), "");
    EXPECT_EQ(dir.Read("doc.bin"), editor.Bytes(w));
}

// A file that another program creates under the name while a new file is
// being written there is not replaced unasked: the save asks, and writes
// only on a yes.
TEST(SaveTogether, AFileThatAppearsMeanwhileIsAskedAbout) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        ScratchDir dir;
        int asked = 0;
        faults::during = [&] { dir.Write("new.bin", "theirs"); };
        faults::Arm({"fsync", 1, false, faults::Act::Call});  // the new file's flush, before it takes the name
        std::string mine = "mine";
        status_t status = DocumentFile::Save(
            entry_ref(dir.root, ""), "new.bin", reinterpret_cast<const uint8*>(mine.data()), int32(mine.size()),
            FileIdentity(),
            [&] {
                asked++;
                return overwrite;
            },
            nullptr);
        faults::Disarm();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(status, overwrite ? B_OK : B_CANCELED);
        EXPECT_EQ(dir.Read("new.bin"), overwrite ? "mine" : "theirs");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"new.bin"});
    }
}
