// A file read on demand that another program writes or shortens while its
// window is open: the user is told once, naming the file, what was typed
// stays, and a save that would mix old and new content is refused.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <DocumentOpen.h>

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
