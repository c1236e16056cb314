// A file read on demand that another program writes or shortens while its
// window is open: the user is told once, naming the file, what was typed
// stays, and a save that would mix old and new content is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <DocumentOpen.h>
#include <FileSource.h>
#include <PieceStore.h>

#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "HEWindow.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

TEST(FileChanges, WrittenOrShortenedUnderAnOpenWindow) {
    constexpr int64 kSize = DocumentOpen::kLargestInMemory + 1;  // read on demand
    struct Row {
        const char* what;
        void (*change)(int fd);
    } rows[] = {
        {"written", [](int fd) { (void)!pwrite(fd, "other", 5, 100); }},
        {"shortened", [](int fd) { (void)!ftruncate(fd, 1000); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Path("disk.img");
        int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_EQ(ftruncate(fd, off_t(kSize)), 0);
        Editor editor({dir.Write("other.bin", "x"), path});
        HEWindow* w = editor.Document("disk.img");
        ASSERT_NE(w, nullptr);
        editor.driver.Type(w, "4142");
        row.change(fd);
        close(fd);
        // Told when the window comes to the front again.
        editor.driver.Activate(editor.Document("other.bin"));
        editor.driver.Activate(w);
        EXPECT_EQ(editor.driver.AlertText(), HEWindow::FileChangedText("disk.img"));
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->ByteAt(0); }), 0x41);
        EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->ByteAt(1); }), 0x42);
        // The save is refused; the file keeps what the other program left.
        struct stat before, after;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        editor.Command(w, 'S');
        EXPECT_EQ(editor.driver.AlertText(), HEWindow::MixedSaveText("disk.img"));
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        EXPECT_TRUE(editor.Modified(w));
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

}  // namespace

namespace {

// Until the window shows an alert (the watch's thread posts when it sees the
// change), waiting for idleness between looks, at most about `limitMs`.
std::string AlertWithin(Editor& editor, int limitMs) {
    for (int waited = 0;; waited += 10) {
        editor.driver.WaitForIdle();
        std::string text = editor.driver.AlertText();
        if (!text.empty() || waited >= limitMs) return text;
        usleep(10000);
    }
}

// Changed while another window is in front: told once, at once, without
// coming to the front; a file only made read-only (its bytes the same) is not.
TEST(FileChanges, ToldWhileTheWindowIsInactive) {
    constexpr int64 kSize = DocumentOpen::kLargestInMemory + 1;
    struct Row {
        const char* what;
        void (*change)(const std::string& path);
        bool told;
    } rows[] = {
        {"written",
         [](const std::string& path) {
             int fd = open(path.c_str(), O_WRONLY);
             (void)!pwrite(fd, "other", 5, 100);
             close(fd);
         },
         true},
        {"shortened", [](const std::string& path) { (void)!truncate(path.c_str(), 1000); }, true},
        {"replaced",
         [](const std::string& path) {
             std::string next = path + ".new";
             int fd = open(next.c_str(), O_CREAT | O_WRONLY, 0644);
             (void)!ftruncate(fd, off_t(kSize));
             close(fd);
             (void)!rename(next.c_str(), path.c_str());
         },
         true},
        {"made read-only", [](const std::string& path) { (void)!chmod(path.c_str(), 0444); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Path("disk.img");
        int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_EQ(ftruncate(fd, off_t(kSize)), 0);
        close(fd);
        Editor editor({path, dir.Write("other.bin", "x")});
        HEWindow* w = editor.Document("disk.img");
        ASSERT_NE(w, nullptr);
        // Where the file system gives the document a private clone, there is
        // nothing another program can change under it.
        if (editor.Read(w, [&] {
                auto* pieces = dynamic_cast<const PieceStore*>(&Editor::Pane(w)->document->Bytes());
                return pieces != nullptr && pieces->File() != nullptr && pieces->File()->IsPrivate();
            }))
            GTEST_SKIP() << "the file system clones the file";
        editor.driver.Activate(editor.Document("other.bin"));
        editor.driver.WaitForIdle();
        ASSERT_NE(editor.driver.ActiveWindow(), w);
        row.change(path);
        if (!row.told) {
            EXPECT_EQ(AlertWithin(editor, 300), "");
            continue;
        }
        EXPECT_EQ(AlertWithin(editor, 10000), HEWindow::FileChangedText("disk.img"));
        EXPECT_NE(editor.driver.ActiveWindow(), w);
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        // Told once: neither more changes nor coming to the front tell again.
        int again = open(path.c_str(), O_WRONLY);
        (void)!pwrite(again, "more", 4, 200);
        close(again);
        EXPECT_EQ(AlertWithin(editor, 300), "");
        editor.driver.Activate(w);
        editor.driver.WaitForIdle();
        EXPECT_EQ(editor.driver.AlertText(), "");
    }
}

}  // namespace
