// A file read on demand that another program writes, shortens, replaces or
// removes while its window is open: the user is told at once and once,
// naming the file, what was typed stays, and a save that would mix old and
// new content is refused. The window's own saves are not taken for such a
// change, and the file stays watched after them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <DocumentOpen.h>
#include <Looper.h>
#include <LooperRegistry.h>
#include <FileSource.h>
#include <PieceStore.h>

#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "FileWatch.h"
#include "HEWindow.h"
#include "WorkGate.h"

using apptest::Editor;
using apptest::ScratchDir;
using apptest::WorkGate;

namespace {

constexpr int64 kSize = DocumentOpen::kLargestInMemory + 1;  // read on demand

TEST(FileChanges, WrittenOrShortenedUnderAnOpenWindow) {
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
        // Told at once by the watch, and so at the latest when the window
        // comes to the front again.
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

// Until the window shows an alert (the watch's thread posts when it sees a
// change), waiting for idleness between looks, at most about `limitMs`.
std::string AlertWithin(Editor& editor, int limitMs) {
    for (int waited = 0;; waited += 10) {
        editor.driver.WaitForIdle();
        std::string text = editor.driver.AlertText();
        if (!text.empty() || waited >= limitMs) return text;
        usleep(10000);
    }
}

// A sparse file read on demand, with `data` bytes of a pattern at its start
// (a save copies them in pieces, reporting each).
std::string MakeDisk(const ScratchDir& dir, int64 data = 0) {
    std::string path = dir.Path("disk.img");
    int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
    EXPECT_EQ(ftruncate(fd, off_t(kSize)), 0);
    std::string pattern(size_t(data), '\0');
    for (size_t i = 0; i < pattern.size(); i++)
        pattern[i] = char(i * 7 + i / 251);
    EXPECT_EQ(pwrite(fd, pattern.data(), pattern.size(), 0), ssize_t(pattern.size()));
    close(fd);
    return path;
}

// Where the file system gives the document a private clone, there is
// nothing another program can change under it.
bool ReadsAClone(Editor& editor, HEWindow* w) {
    return editor.Read(w, [&] {
        auto* pieces = dynamic_cast<const PieceStore*>(&Editor::Pane(w)->document->Bytes());
        return pieces != nullptr && pieces->File() != nullptr && pieces->File()->IsPrivate();
    });
}

void WriteAt(const std::string& path, int64 at, const char* bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    (void)!pwrite(fd, bytes, strlen(bytes), off_t(at));
    close(fd);
}

// Another file, of the same size, renamed over the name.
void Replace(const std::string& path) {
    std::string next = path + ".new";
    int fd = open(next.c_str(), O_CREAT | O_WRONLY, 0644);
    (void)!ftruncate(fd, off_t(kSize));
    (void)!pwrite(fd, "new", 3, 0);
    close(fd);
    (void)!rename(next.c_str(), path.c_str());
}

// Same size, same modification time: as a write within one tick of the
// file system's clock would leave it.
void WriteKeepingTimes(const std::string& path) {
    struct stat before {};
    stat(path.c_str(), &before);
    WriteAt(path, 100, "other");
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct stat Stat(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

std::string ChangedOnDiskQuestion() {
    return "The file \"disk.img\" was changed on disk since it was opened.\nSave anyway?";
}

// The window in front and idle: told at once, without coming to the front
// again; told once however often the file changes after. A changed content
// refuses the save; a file renamed over the name, or its removal, leaves
// the document whole, and the save asks before it writes over the new file.
TEST(FileChanges, ToldAtOnceWhileTheWindowIsOpen) {
    struct Row {
        const char* what;
        void (*change)(const std::string& path);
        bool told;
        bool refused;
        std::string alert;
    } rows[] = {
        {"written", [](const std::string& path) { WriteAt(path, 100, "other"); }, true, true,
         HEWindow::FileChangedText("disk.img")},
        {"shortened", [](const std::string& path) { (void)!truncate(path.c_str(), 1000); }, true, true,
         HEWindow::FileChangedText("disk.img")},
        {"written, its times put back", WriteKeepingTimes, true, true, HEWindow::FileChangedText("disk.img")},
        {"replaced", Replace, true, false, HEWindow::FileMovedText("disk.img", false)},
        {"removed", [](const std::string& path) { (void)!unlink(path.c_str()); }, true, false,
         HEWindow::FileMovedText("disk.img", true)},
        {"made read-only", [](const std::string& path) { (void)!chmod(path.c_str(), 0444); }, false, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = MakeDisk(dir);
        Editor editor({path});
        HEWindow* w = editor.Document("disk.img");
        ASSERT_NE(w, nullptr);
        if (ReadsAClone(editor, w)) GTEST_SKIP() << "the file system clones the file";
        ASSERT_EQ(editor.driver.ActiveWindow(), w);
        editor.driver.Type(w, "4142");
        row.change(path);
        if (!row.told) {
            EXPECT_EQ(AlertWithin(editor, 300), "");
            continue;
        }
        EXPECT_EQ(AlertWithin(editor, 10000), row.alert);
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        // Once: neither more changes nor coming to the front tell again.
        WriteAt(path, 200, "more");
        EXPECT_EQ(AlertWithin(editor, 300), "");
        editor.driver.Activate(w);
        EXPECT_EQ(editor.driver.AlertText(), "");
        EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->ByteAt(0); }), 0x41);
        EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->ByteAt(1); }), 0x42);

        std::string before = apptest::ReadFileAt(path, 0, 8);
        editor.Command(w, 'S');
        if (row.refused) {
            EXPECT_EQ(editor.driver.AlertText(), HEWindow::MixedSaveText("disk.img"));
            ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
            EXPECT_TRUE(editor.Modified(w));
            EXPECT_EQ(apptest::ReadFileAt(path, 0, 8), before);
            // Reverted, the document reads the file as it now is: read on
            // demand, it is watched again and the next change is told anew;
            // shortened to a size read whole, nothing can change it.
            editor.Choose(w, "File/Revert\xE2\x80\xA6");
            ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
            editor.driver.WaitForIdle();
            EXPECT_FALSE(editor.Modified(w));
            WriteAt(path, 0, "again");
            bool onDemand = int64(Stat(path).st_size) > DocumentOpen::kLargestInMemory;
            EXPECT_EQ(AlertWithin(editor, onDemand ? 10000 : 300),
                      onDemand ? HEWindow::FileChangedText("disk.img") : "");
            if (onDemand) {
                ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
            }
            continue;
        }
        EXPECT_EQ(editor.driver.AlertText(), ChangedOnDiskQuestion());
        ASSERT_TRUE(editor.driver.AnswerAlert("Save"));
        EXPECT_EQ(editor.driver.AlertText(), "");
        EXPECT_FALSE(editor.Modified(w));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(int64(st.st_size), kSize + 2);  // typed in front
        EXPECT_EQ(apptest::ReadFileAt(path, 0, 4), std::string("AB\0\0", 4));
    }
}

// The window's own saves (a new file renamed over the old, a rewrite in
// place for a file with a second name, a Save As) are no change by another
// program; the file the document reads from stays watched after them: a
// program that holds it open and writes to it is told of.
TEST(FileChanges, OwnSavesAreNoChangeAndTheWatchGoesOn) {
    enum class How { Save, InPlace, SaveAs, Stopped };
    for (How how : {How::Save, How::InPlace, How::SaveAs, How::Stopped}) {
        SCOPED_TRACE(how == How::Save      ? "save"
                     : how == How::InPlace ? "in place"
                     : how == How::SaveAs  ? "save as"
                                           : "stopped with Escape");
        ScratchDir dir;
        std::string path = MakeDisk(dir, 16 << 20);
        if (how == How::InPlace) {
            ASSERT_EQ(link(path.c_str(), dir.Path("link.img").c_str()), 0);
        }
        int other = open(path.c_str(), O_WRONLY);
        Editor editor({path});
        HEWindow* w = editor.Document("disk.img");
        ASSERT_NE(w, nullptr);
        if (ReadsAClone(editor, w)) GTEST_SKIP() << "the file system clones the file";
        editor.driver.Type(w, "41");
        if (how == How::SaveAs) {
            editor.Choose(w, "File/Save As\xE2\x80\xA6");
            ASSERT_TRUE(editor.driver.AnswerSavePanel(dir.root, "copy.img"));
        } else if (how == How::Stopped) {
            WorkGate gate(1);
            editor.Command(w, 'S');
            ASSERT_TRUE(gate.Held());
            editor.driver.Key(w, B_ESCAPE);
            gate.Open();
            editor.driver.WaitForIdle();
        } else {
            editor.Command(w, 'S');
        }
        EXPECT_EQ(AlertWithin(editor, 300), "");
        EXPECT_EQ(editor.Modified(w), how == How::Stopped);

        (void)!pwrite(other, "other", 5, 100);
        close(other);
        EXPECT_EQ(AlertWithin(editor, 10000), HEWindow::FileChangedText("disk.img"));
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        editor.driver.Type(w, "42");
        editor.Command(w, 'S');
        std::string name = how == How::SaveAs ? "copy.img" : "disk.img";
        EXPECT_EQ(editor.driver.AlertText(), HEWindow::MixedSaveText(name.c_str()));
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        EXPECT_TRUE(editor.Modified(w));
    }
}

// Another program changes the file while the window writes it out (held
// after its first piece): written or shortened, the document's file no
// longer holds what was being copied, and the save gives up with the old
// file left as that program made it; a file renamed over the name is not
// replaced unasked. What was typed stays either way.
TEST(FileChanges, ChangedWhileTheWindowSaves) {
    struct Row {
        const char* what;
        void (*change)(const std::string& path);
        bool refused;
    } rows[] = {
        {"written", [](const std::string& path) { WriteAt(path, 100, "other"); }, true},
        {"shortened", [](const std::string& path) { (void)!truncate(path.c_str(), 1000); }, true},
        {"replaced", Replace, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = MakeDisk(dir, 16 << 20);
        Editor editor({path});
        HEWindow* w = editor.Document("disk.img");
        ASSERT_NE(w, nullptr);
        if (ReadsAClone(editor, w)) GTEST_SKIP() << "the file system clones the file";
        editor.driver.Type(w, "41");
        {
            WorkGate gate(1);
            editor.Command(w, 'S');
            ASSERT_TRUE(gate.Held());
            row.change(path);
            gate.Open();
            editor.driver.WaitForIdle();
        }
        std::string after = apptest::ReadFileAt(path, 0, 3);
        if (row.refused) {
            // Told of the change, then why the save gave up.
            EXPECT_EQ(editor.driver.AlertText(), HEWindow::FileChangedText("disk.img"));
            ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
            EXPECT_EQ(editor.driver.AlertText(), HEWindow::MixedSaveText("disk.img"));
            ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
            EXPECT_EQ(editor.driver.AlertText(), "");
            EXPECT_NE(after, "A\x07\x0E");
        } else {
            EXPECT_EQ(editor.driver.AlertText(), ChangedOnDiskQuestion());
            ASSERT_TRUE(editor.driver.AnswerAlert("Cancel"));
            EXPECT_EQ(after, "new");
            // Not saved, and the replacement is news to the user.
            EXPECT_EQ(AlertWithin(editor, 10000), HEWindow::FileMovedText("disk.img", false));
            ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        }
        EXPECT_TRUE(editor.Modified(w));
        EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->ByteAt(0); }), 0x41);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"disk.img"});
    }
}

// Stands in for a window: counts what the watch posts.
class Counter : public BLooper {
public:
    Counter() : BLooper("counter") {}
    void MessageReceived(BMessage*) override {
        std::lock_guard<std::mutex> hold(lock);
        count++;
    }
    int Count() {
        std::lock_guard<std::mutex> hold(lock);
        return count;
    }

private:
    std::mutex lock;
    int count = 0;
};

int OpenDescriptors() {
    int n = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        n++;
    }
    return n;
}

// Until `counter` has `n` messages and nothing is on its way (the watch
// counts as busy while a change waits to be posted), at most about 10 s.
int CountSettled(Counter* counter, int n) {
    for (int waited = 0; waited < 10000; waited += 5) {
        if (counter->Count() >= n && platform::LooperRegistry::AllIdle()) break;
        usleep(5000);
    }
    return counter->Count();
}

// A long run of writes is one message, and none more until the window has
// taken it; the watch leaves no thread or descriptor behind.
TEST(FileChanges, ABurstOfWritesIsOneMessage) {
    ScratchDir dir;
    std::string path = dir.Write("watched.bin", std::string(4096, 'x'));
    auto* counter = new Counter();
    counter->Run();
    int before = OpenDescriptors();
    int fd = open(path.c_str(), O_RDONLY);
    {
        FileWatch watch(fd, path, BMessenger(counter, counter), 'fchg');
        ASSERT_TRUE(watch.Watching());
        int writer = open(path.c_str(), O_WRONLY);
        for (int i = 0; i < 2000; i++)
            (void)!pwrite(writer, "y", 1, i % 4096);
        close(writer);
        EXPECT_EQ(CountSettled(counter, 1), 1);
        watch.Taken();
        WriteAt(path, 0, "z");
        EXPECT_EQ(CountSettled(counter, 2), 2);
    }
    close(fd);
    EXPECT_EQ(OpenDescriptors(), before);
    counter->Lock();
    counter->Quit();
}

}  // namespace
