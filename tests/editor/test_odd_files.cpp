// Files that are not the plain, stable, readable file a document expects:
// empty ones, ones changed or taken away on disk while open, ones whose
// permissions change, symbolic links, and sizes 32-bit positions cannot
// address. Each opens, saves and reverts, or is refused with an alert,
// without a hang. (Folders, FIFOs, devices, missing and unreadable files at
// opening are tested with the other open failures.)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EditorTestSupport.h"
#include "DocumentFile.h"
#include "EditorDriver.h"

using apptest::Editor;
using apptest::ScratchDir;
using Names = std::vector<std::string>;

namespace {

const std::string kRevertItem = "File/Revert" + std::string(apptest::kEllipsis);

void MakeSparse(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// Replaces the file by a new one, as a program that saves safely does.
void ReplaceByRename(const ScratchDir& dir, const std::string& content) {
    dir.Write("incoming", content);
    ASSERT_EQ(rename(dir.Path("incoming").c_str(), dir.Path("doc.bin").c_str()), 0);
}

// Another program writes as many bytes as were there and puts the
// modification time back, until the kernel's clock has moved on for the
// change time (at once where it keeps fine-grained times).
void RewriteKeepingTheTime(const ScratchDir& dir) {
    std::string path = dir.Path("doc.bin");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    struct stat after = before;
    for (int i = 0;
         i < 100000 && after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
         i++) {
        std::string same = dir.Read("doc.bin");
        for (char& c : same)
            c = char(c ^ 0x20);
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, same.data(), same.size(), 0), ssize_t(same.size()));
        struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(futimens(fd, times), 0);
        close(fd);
        ASSERT_EQ(stat(path.c_str(), &after), 0);
    }
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

struct PaneSummary {
    bool hasSelection;
    int64 caret;
    bool undoEnabled;
    std::string status;
};

PaneSummary Summary(Editor& editor, HEWindow* w) {
    return editor.Read(w, [&] {
        DataPane* pane = Editor::Pane(w);
        return PaneSummary{pane->state.hasSelection, pane->state.caretIndex, Editor::Item(w, kUndo)->IsEnabled(),
                           Editor::Status(w)->Text()};
    });
}

// Peak resident memory of this process so far, in KiB.
long PeakKiB() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST(OddFiles, ZeroByteFileOpensEmptyAndTakesBytes) {
    ScratchDir dir;
    Editor editor({dir.Write("empty.bin", "")});
    HEWindow* w = editor.Document("empty.bin");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(editor.Bytes(w), "");
    EXPECT_FALSE(editor.driver.ChooseMenuItem(w, "File/Save")) << "nothing changed, nothing to save";
    EXPECT_FALSE(editor.driver.ChooseMenuItem(w, kRevertItem));

    // Every command has nothing to act on and nothing breaks.
    editor.Command(w, 'a');
    for (uint32 key : {B_BACKSPACE, B_DELETE, B_RIGHT_ARROW, B_DOWN_ARROW, B_LEFT_ARROW})
        editor.driver.Key(w, key, B_SHIFT_KEY);
    editor.Command(w, 'v');  // the clipboard is empty
    PaneSummary s = Summary(editor, w);
    EXPECT_FALSE(s.hasSelection);
    EXPECT_EQ(s.caret, 0);
    EXPECT_EQ(s.status, "Selection: None");
    EXPECT_EQ(editor.Bytes(w), "");

    editor.driver.Type(w, "12");
    editor.Command(w, 's');
    EXPECT_EQ(dir.Read("empty.bin"), apptest::Bytes({0x12}));

    // Emptied on disk again: revert gives an empty document.
    dir.Write("empty.bin", "");
    editor.driver.Type(w, "3");
    ASSERT_TRUE(editor.driver.ChooseMenuItem(w, kRevertItem));
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    EXPECT_EQ(editor.Bytes(w), "");
    EXPECT_FALSE(editor.Modified(w));
    EXPECT_EQ(Summary(editor, w).caret, 0);
}

// The document is saved whole whatever became of the file meanwhile (once
// the user agrees to overwrite a change), as long as a file can be written
// under its name; a folder or a FIFO in its place
// is refused, left as it is, and the changes stay in the window.
TEST(OddFiles, ChangedOnDiskThenSaved) {
    struct Row {
        const char* what;
        std::function<void(const ScratchDir&)> change;
        status_t refusal;  // B_OK: the save succeeds
        Names names;       // what the folder holds afterwards
    } rows[] = {
        {"rewritten shorter in place", [](const ScratchDir& d) { d.Write("doc.bin", "xy"); }, B_OK, {"doc.bin"}},
        {"rewritten longer in place",
         [](const ScratchDir& d) { d.Write("doc.bin", std::string(5000, 'L')); },
         B_OK,
         {"doc.bin"}},
        {"emptied", [](const ScratchDir& d) { d.Write("doc.bin", ""); }, B_OK, {"doc.bin"}},
        // As `touch -r` leaves it: only the change time tells.
        {"rewritten with as many bytes, its modification time put back", RewriteKeepingTheTime, B_OK, {"doc.bin"}},
        {"replaced by another file", [](const ScratchDir& d) { ReplaceByRename(d, "new"); }, B_OK, {"doc.bin"}},
        {"deleted", [](const ScratchDir& d) { unlink(d.Path("doc.bin").c_str()); }, B_OK, {"doc.bin"}},
        {"replaced by a link to another file",
         [](const ScratchDir& d) {
             d.Write("target.bin", "t");
             unlink(d.Path("doc.bin").c_str());
             std::filesystem::create_symlink("target.bin", d.Path("doc.bin"));
         },
         B_OK,
         {"doc.bin", "target.bin"}},
        {"replaced by a folder",
         [](const ScratchDir& d) {
             unlink(d.Path("doc.bin").c_str());
             std::filesystem::create_directory(d.Path("doc.bin"));
         },
         B_IS_A_DIRECTORY,
         {"doc.bin"}},
        {"replaced by a FIFO",
         [](const ScratchDir& d) {
             unlink(d.Path("doc.bin").c_str());
             mkfifo(d.Path("doc.bin").c_str(), 0666);
         },
         B_UNSUPPORTED_FILE,
         {"doc.bin"}},
        {"deleted with its folder",
         [](const ScratchDir& d) { std::filesystem::remove_all(d.root); },
         B_ENTRY_NOT_FOUND,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        Editor editor({dir.Write("doc.bin", "original")});
        HEWindow* w = editor.Document("doc.bin");
        ASSERT_NE(w, nullptr);
        editor.driver.Type(w, "AB");
        std::string edited = editor.Bytes(w);
        row.change(dir);

        // Another file or other bytes where the window's file was: the user
        // is asked first. Nothing is asked where nothing would be overwritten.
        bool changed = std::filesystem::is_regular_file(dir.Path("doc.bin"));
        editor.Command(w, 's');
        if (changed) {
            EXPECT_EQ(editor.driver.AlertText(),
                      "The file \"doc.bin\" was changed on disk since it was opened.\nSave anyway?");
            ASSERT_TRUE(editor.driver.AnswerAlert("Save"));
        }
        if (row.refusal == B_OK) {
            EXPECT_EQ(editor.driver.AlertText(), "");
            EXPECT_EQ(dir.Read("doc.bin"), edited);
            EXPECT_FALSE(editor.Modified(w));
        } else {
            EXPECT_EQ(editor.driver.AlertText(), HEWindow::WarnUserText(row.refusal, "doc.bin"));
            ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
            EXPECT_TRUE(editor.Modified(w));
            EXPECT_EQ(editor.Bytes(w), edited);
        }
        if (std::filesystem::exists(dir.root)) {
            EXPECT_EQ(dir.Names(), row.names) << "nothing left behind";
        }
        EXPECT_EQ(editor.Read(w, [&] { return std::string(w->Title()); }), "doc.bin");
    }
}

// Revert reads what the file holds now; what cannot be a document is
// refused with the reload alert and the window keeps its bytes. (A deleted
// file and a folder in its place are tested with the other revert failures.)
// Stands for the content of a file too large to compare whole.
const std::string kHugeContent = "(huge)";

TEST(OddFiles, ChangedOnDiskThenReverted) {
    struct Row {
        const char* what;
        std::function<void(const ScratchDir&)> change;
        std::string content;  // what the window then holds, when it reverts
        status_t refusal;
    } rows[] = {
        {"rewritten shorter in place", [](const ScratchDir& d) { d.Write("doc.bin", "xy"); }, "xy", B_OK},
        {"rewritten longer in place", [](const ScratchDir& d) { d.Write("doc.bin", std::string(5000, 'L')); },
         std::string(5000, 'L'), B_OK},
        {"emptied", [](const ScratchDir& d) { d.Write("doc.bin", ""); }, "", B_OK},
        {"replaced by another file", [](const ScratchDir& d) { ReplaceByRename(d, "new"); }, "new", B_OK},
        // Read on demand: nothing is read, the window shows the new length.
        {"grown past 2 GiB (sparse)", [](const ScratchDir& d) { MakeSparse(d.Path("doc.bin"), off_t(1) << 31); },
         kHugeContent, B_OK},
        {"replaced by a FIFO",
         [](const ScratchDir& d) {
             unlink(d.Path("doc.bin").c_str());
             mkfifo(d.Path("doc.bin").c_str(), 0666);
         },
         "", B_UNSUPPORTED_FILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        Editor editor({dir.Write("doc.bin", std::string(40, 'o'))});
        HEWindow* w = editor.Document("doc.bin");
        ASSERT_NE(w, nullptr);
        editor.driver.Key(w, B_DOWN_ARROW, B_COMMAND_KEY);  // caret at the end, beyond any shorter file
        editor.driver.Type(w, "AB");
        std::string edited = editor.Bytes(w);
        row.change(dir);
        long peak = PeakKiB();

        ASSERT_TRUE(editor.driver.ChooseMenuItem(w, kRevertItem));
        ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
        if (row.refusal == B_OK) {
            EXPECT_EQ(editor.driver.AlertText(), "");
            if (row.content == kHugeContent) {
                EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->Length(); }), int64(1) << 31);
                EXPECT_LT(PeakKiB() - peak, 256 * 1024) << "reverted without reading it";
            } else {
                EXPECT_EQ(editor.Bytes(w), row.content);
            }
            EXPECT_FALSE(editor.Modified(w));
            PaneSummary s = Summary(editor, w);
            EXPECT_FALSE(s.hasSelection);
            EXPECT_EQ(s.caret, 0);
            EXPECT_FALSE(s.undoEnabled);
            EXPECT_EQ(s.status, "Selection: None");
        } else {
            EXPECT_EQ(editor.driver.AlertText(), HEWindow::WarnReloadErrorText(row.refusal, "doc.bin"));
            ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
            EXPECT_EQ(editor.Bytes(w), edited);
            EXPECT_TRUE(editor.Modified(w));
            EXPECT_LT(PeakKiB() - peak, 256 * 1024) << "refused without reading it";
        }
    }
}

// Permissions taken away while the file is open, for an ordinary user (root
// ignores them, so the checks run in a child that drops root's rights):
// without read permission revert is refused; without write permission the
// file is not overwritten, the save is refused and the changes stay.
TEST(OddFiles, PermissionsTakenAwayWhileOpen) {
    struct Row {
        mode_t mode;
        bool reverts;
        bool saves;
    } rows[] = {
        {0444, true, false},   // read only
        {0000, false, false},  // nothing
        {0222, false, true},   // write only
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode));
        ScratchDir dir;
        EXPECT_CHILD_OK([&]() -> std::string {
            if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
            // Made by the child, so the owner's rights are the ones that count.
            std::string path = dir.Write("doc.bin", "original");
            Editor editor({path});
            HEWindow* w = editor.Document("doc.bin");
            if (w == nullptr) return "no window";
            editor.driver.Type(w, "AB");
            std::string edited = editor.Bytes(w);
            if (chmod(path.c_str(), row.mode) != 0) return "chmod failed";

            if (!editor.driver.ChooseMenuItem(w, kRevertItem)) return "Revert is off";
            editor.driver.AnswerAlert("Revert");
            std::string alert = editor.driver.AlertText();
            if (row.reverts) {
                if (!alert.empty()) return "revert refused: " + alert;
                if (editor.Bytes(w) != "original") return "revert read something else";
                editor.driver.Type(w, "AB");
            } else {
                if (alert != "Permission denied.") return "revert alert: " + alert;
                editor.driver.AnswerAlert("OK");
                if (editor.Bytes(w) != edited) return "document changed by a refused revert";
            }

            editor.Command(w, 's');
            alert = editor.driver.AlertText();
            // A change of permissions is a change on disk, asked about
            // before anything is written.
            if (row.saves) {
                if (alert.find("was changed on disk") == std::string::npos) return "no question: " + alert;
                editor.driver.AnswerAlert("Save");
                alert = editor.driver.AlertText();
            }
            struct stat st;
            if (stat(path.c_str(), &st) != 0) return "the file is gone";
            if ((st.st_mode & 07777) != row.mode) return "the file's permissions changed";
            if (row.saves) {
                if (!alert.empty()) return "save refused: " + alert;
            } else {
                if (alert != "The volume seems to be read-only.") return "save alert: \"" + alert + "\"";
                editor.driver.AnswerAlert("OK");
                if (!editor.Modified(w)) return "a refused save cleared the modified flag";
            }
            return "";
        });
        chmod(dir.Path("doc.bin").c_str(), 0644);
        EXPECT_EQ(dir.Read("doc.bin"), row.saves ? apptest::Bytes({0xAB}) + "original" : "original")
            << "a file we may not write is left as it was";
    }
}

// A link opens its target's bytes under the link's own name; saving writes
// the target and keeps the link, revert reads the target again.
TEST(OddFiles, SymbolicLinkToAFile) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("real"));
    dir.Write("real/target.bin", "target");
    std::filesystem::create_symlink("real/target.bin", dir.Path("link.bin"));
    Editor editor({dir.Path("link.bin")});
    HEWindow* w = editor.Document("link.bin");
    ASSERT_NE(w, nullptr) << "titled with the link's name";
    EXPECT_EQ(editor.Bytes(w), "target");

    editor.driver.Type(w, "7");
    editor.Command(w, 's');
    EXPECT_EQ(dir.Read("real/target.bin"), apptest::Bytes({0x70}) + "target");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.bin")));

    dir.Write("real/target.bin", "changed");
    editor.driver.Type(w, "8");
    ASSERT_TRUE(editor.driver.ChooseMenuItem(w, kRevertItem));
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    EXPECT_EQ(editor.Bytes(w), "changed");
    EXPECT_EQ(editor.Read(w, [&] { return std::string(w->Title()); }), "link.bin");
}

// Links that lead to no file are refused like what they lead to; a loop of
// links ends with an alert too, not a hang.
TEST(OddFiles, LinksThatLeadToNoFileAreRefused) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0666), 0);
    std::filesystem::create_symlink("nowhere.bin", dir.Path("dangling"));
    std::filesystem::create_symlink("loop-b", dir.Path("loop-a"));
    std::filesystem::create_symlink("loop-a", dir.Path("loop-b"));
    std::filesystem::create_symlink("folder", dir.Path("to-folder"));
    std::filesystem::create_symlink("pipe", dir.Path("to-pipe"));
    struct Row {
        const char* leaf;
        std::string reason;
    } rows[] = {
        {"dangling", "There is no such file."},
        {"loop-a", ""},  // whatever the system calls it
        {"to-folder", "It is a folder, not a file."},
        {"to-pipe", "It is not a regular file (it is a device, a pipe or a socket)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.leaf);
        Editor editor({dir.Path(row.leaf)});
        std::string text = editor.driver.AlertText();
        std::string start = "Couldn't open \"" + std::string(row.leaf) + "\".\n";
        EXPECT_EQ(text.substr(0, start.size()), start);
        if (!row.reason.empty()) {
            EXPECT_EQ(text.substr(std::min(text.size(), start.size())), row.reason);
        }
        EXPECT_TRUE(editor.DocumentTitles().empty());
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        EXPECT_TRUE(editor.driver.WaitForQuit());
    }
}

// Sizes that 32-bit positions cannot address, including ones whose low 32
// bits look small, open at once, read on demand: nothing is read beyond what
// the window shows, and an edit at the end is done.
TEST(OddFiles, FilesPastTwoGiBOpenUnread) {
    ScratchDir dir;
    for (off_t size : {off_t(DocumentFile::kMaxLength) + 1, off_t(1) << 32, (off_t(1) << 32) + 5}) {
        SCOPED_TRACE(std::to_string(size));
        MakeSparse(dir.Path("huge.bin"), size);
        long peak = PeakKiB();
        Editor editor({dir.Path("huge.bin")});
        EXPECT_EQ(editor.driver.AlertText(), "");
        HEWindow* w = editor.Document("huge.bin");
        ASSERT_NE(w, nullptr);
        auto length = [&] { return editor.Read(w, [&] { return Editor::Pane(w)->document->Length(); }); };
        EXPECT_EQ(length(), int64(size));
        editor.driver.Key(w, B_DOWN_ARROW, B_COMMAND_KEY);
        editor.driver.Type(w, "4");
        EXPECT_EQ(length(), int64(size) + 1);
        EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->ByteAt(int64(size)); }), 0x40);
        EXPECT_LT(PeakKiB() - peak, 256 * 1024);
    }
}
