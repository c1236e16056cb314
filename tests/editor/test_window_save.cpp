// Saving, save as, closing with changes, reverting and the file alerts.
#include <sys/stat.h>
#include <unistd.h>

#include "EditorTestSupport.h"
#include "EditorDriver.h"
#include "HEData.h"

using apptest::Editor;
using apptest::ScratchDir;
using Titles = std::vector<std::string>;

namespace {

// The three UTF-8 bytes of the ellipsis character U+2026, which ends the labels of menu items that
// ask something further. Choose gets it as part of the item's path, so three plain dots would name
// a different label.
const std::string E = "\xE2\x80\xA6";

// Looks for a file panel among the application's windows. A panel that is listed but hidden does
// not count, so both flags are checked.
bool PanelShowing(Editor& editor) {
    for (const auto& info : editor.driver.Windows())
        if (info.isFilePanel && !info.hidden) return true;
    return false;
}

// The label is copied into a string inside the lambda, so the result does not point into the menu
// item once Read has returned.
std::string UndoLabel(Editor& editor, BWindow* w) {
    return editor.Read(w, [&] { return std::string(Editor::Item(w, kUndo)->Label()); });
}

}  // namespace

// Checks the two status-to-text functions directly, with no window open. The same status can read
// differently on a save and on a revert: a refused permission is a read-only volume for the one
// and "Permission denied." for the other.
TEST(WindowSave, AlertTexts) {
    struct Row {
        // A status without a text of its own is shown as 32-bit unsigned hex in capitals without
        // leading zeros: -1 becomes FFFFFFFF and 0x2A becomes 2A. Changing the format or the
        // signedness breaks the last rows.
        status_t status;
        const char* save;
        const char* reload;
    } rows[] = {
        {B_NO_MEMORY, "Not enough memory to operate.", "Not enough memory to operate."},
        {B_PERMISSION_DENIED, "The volume seems to be read-only.", "Permission denied."},
        {B_NOT_ALLOWED, "The volume seems to be read-only.", "Permission denied."},
        {B_BAD_VALUE, "Save Error: B_BAD_VALUE", "Revert Error: B_BAD_VALUE"},
        {B_ENTRY_NOT_FOUND, "Couldn't find file \"f.bin\".",
         "Couldn't find the original file \"f.bin\".\nI guess the file have been moved or deleted."},
        {B_IO_ERROR, "Unknown error-80000001.\nPlease contact the author with this code.",
         "Unknown error-80000001.\nPlease contact the author with this code."},
        {B_DEVICE_FULL, "Unknown error-80006007.\nPlease contact the author with this code.",
         "Unknown error-80006007.\nPlease contact the author with this code."},
        {-1, "Unknown error-FFFFFFFF.\nPlease contact the author with this code.",
         "Unknown error-FFFFFFFF.\nPlease contact the author with this code."},
        {0x2A, "Unknown error-2A.\nPlease contact the author with this code.",
         "Unknown error-2A.\nPlease contact the author with this code."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(HEWindow::WarnUserText(row.status, "f.bin"), row.save) << row.status;
        EXPECT_EQ(HEWindow::WarnReloadErrorText(row.status, "f.bin"), row.reload) << row.status;
    }
}

// Two hex digits make one byte, put in at the caret at the start of the document: "AB" before 10
// 20 gives AB 10 20. The save must clear the modified flag without clearing the undo record.
TEST(WindowSave, SaveWritesTheFileAndKeepsUndo) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", apptest::Bytes({0x10, 0x20}))});
    HEWindow* w = editor.Document("doc.bin");
    editor.driver.Type(w, "AB");
    EXPECT_TRUE(editor.Modified(w));
    editor.Command(w, 'S');
    EXPECT_EQ(dir.Read("doc.bin"), apptest::Bytes({0xAB, 0x10, 0x20}));
    EXPECT_FALSE(editor.Modified(w));
    EXPECT_EQ(editor.Read(w, [&] { return std::string(w->Title()); }), "doc.bin");
    EXPECT_EQ(UndoLabel(editor, w), "Undo") << "an edit before a save can still be undone";
    // The exact list of names also shows that the save left no temporary file beside the document.
    EXPECT_EQ(dir.Names(), Titles{"doc.bin"});
}

// After Save As the window belongs to the new file: its title, and later the file that Revert
// names and reads, must be new.bin, while old.bin keeps its content.
TEST(WindowSave, SaveAsAdoptsTheNameAndRevertReadsTheNewFile) {
    ScratchDir dir;
    Editor editor({dir.Write("old.bin", "o")});
    HEWindow* w = editor.Document("old.bin");
    editor.driver.Type(w, "7");
    editor.Choose(w, "File/Save As" + E);
    ASSERT_TRUE(editor.driver.AnswerSavePanel(dir.root, "new.bin"));
    EXPECT_EQ(editor.Read(w, [&] { return std::string(w->Title()); }), "new.bin");
    // A single digit fills the high half of a new byte and leaves the low half zero, so "7" gives
    // 0x70 in front of the 'o'.
    EXPECT_EQ(dir.Read("new.bin"), apptest::Bytes({0x70, 'o'}));
    EXPECT_EQ(dir.Read("old.bin"), "o");

    // The new file gets content found nowhere else, so the bytes after the revert show which file
    // was read: neither old.bin nor the window's earlier bytes could give this text.
    dir.Write("new.bin", "changed on disk");
    editor.driver.Type(w, "1");
    editor.Choose(w, "File/Revert" + E);
    EXPECT_EQ(editor.driver.AlertText(), "Revert to the last version of \"new.bin\" ?");
    EXPECT_EQ(editor.driver.AlertButtons(), (Titles{"Revert", "Cancel"}));
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    EXPECT_EQ(editor.Bytes(w), "changed on disk");
}

// The document shrinks from 64 bytes to 5 across the revert, while the undo record and the
// selection were made at the larger size. Anything kept from before would point past the new end.
TEST(WindowSave, RevertResetsPaneAndDisablesUndo) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", std::string(64, 'a'))});
    HEWindow* w = editor.Document("doc.bin");
    editor.Command(w, 'A');
    editor.Choose(w, "Edit/Delete");  // a checkpoint on 64 bytes, all selected
    editor.driver.Type(w, "12");

    editor.Choose(w, "File/Revert" + E);
    ASSERT_TRUE(editor.driver.AnswerAlert("Cancel"));
    // Cancel leaves the edited state: the 64 bytes are deleted and the digits "12" have become the
    // single byte 0x12.
    EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0x12}));

    dir.Write("doc.bin", "short");
    editor.Choose(w, "File/Revert" + E);
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    EXPECT_EQ(editor.Bytes(w), "short");
    EXPECT_FALSE(editor.Modified(w));
    EXPECT_EQ(UndoLabel(editor, w), "Can't Undo");
    EXPECT_FALSE(editor.Read(w, [&] { return Editor::Item(w, kUndo)->IsEnabled(); }));
    // The whole pane state is copied out under Read, so the checks below work on one consistent
    // snapshot and need no further access to the window.
    auto state = editor.Read(w, [&] { return Editor::Pane(w)->state; });
    EXPECT_FALSE(state.hasSelection);
    EXPECT_EQ(state.caretIndex, 0);
    // Undo, even if asked for directly, cannot reach beyond the reverted bytes.
    editor.driver.WithLocked(w, [&] { Editor::Pane(w)->Undo(); });
    editor.driver.WaitForIdle();
    EXPECT_EQ(editor.Bytes(w), "short");
    state = editor.Read(w, [&] { return Editor::Pane(w)->state; });
    // The reverted document, "short", has 5 bytes, so 5 is the largest valid offset. An undo
    // record left from the 64-byte document could bring back a larger one.
    EXPECT_LE(state.caretIndex, 5);
    EXPECT_LE(state.selectionEnd, 5);
}

// Three ways for a revert to fail after the user has agreed to it: the file is gone, a folder has
// its name, or memory runs out. Each must leave the edited bytes as they were, so the new content
// may replace the old only once it has been read in full.
TEST(WindowSave, RevertFailuresLeaveTheDocument) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", "abc")});
    HEWindow* w = editor.Document("doc.bin");
    editor.driver.Type(w, "9");
    std::string edited = editor.Bytes(w);

    unlink(dir.Path("doc.bin").c_str());
    editor.Choose(w, "File/Revert" + E);
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    EXPECT_EQ(editor.driver.AlertText(),
              "Couldn't find the original file \"doc.bin\".\nI guess the file have been moved or deleted.");
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    EXPECT_EQ(editor.Bytes(w), edited);
    EXPECT_TRUE(editor.Modified(w));

    std::filesystem::create_directory(dir.Path("doc.bin"));  // now a folder of that name
    editor.Choose(w, "File/Revert" + E);
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    // The expected text comes from the function itself, because AlertTexts fixes no wording for
    // this status. The check is that the revert reports this very status.
    EXPECT_EQ(editor.driver.AlertText(), HEWindow::WarnReloadErrorText(B_IS_A_DIRECTORY, "doc.bin"));
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    EXPECT_EQ(editor.Bytes(w), edited);

    // No memory for the document's new block: the alert, and the edits stay.
    std::filesystem::remove(dir.Path("doc.bin"));
    dir.Write("doc.bin", "on disk");
    editor.Choose(w, "File/Revert" + E);
    // The hook is static and so outlives this test. It is set only after the question is up, so
    // that just the work following the answer meets the failure.
    HEData::failAllocation = [](int64_t) { return true; };
    // The result is kept and asserted only after the hook is cleared: a failing ASSERT returns
    // from the test at once and would leave allocations failing for the tests that follow.
    bool answered = editor.driver.AnswerAlert("Revert");
    std::string text = editor.driver.AlertText();
    HEData::failAllocation = nullptr;
    ASSERT_TRUE(answered);
    EXPECT_EQ(text, "Not enough memory to operate.");
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    EXPECT_EQ(editor.Bytes(w), edited);
    EXPECT_TRUE(editor.Modified(w));
    // The failed revert must not have dropped the undo record either; a successful one changes
    // this label to "Can't Undo".
    EXPECT_EQ(UndoLabel(editor, w), "Undo");
}

// An untitled document has no file to write to, so "Save" in the close question leads to the save
// panel, and the close has to wait for the panel's answer.
TEST(WindowSave, UntitledSaveThenClose) {
    ScratchDir dir;
    Editor editor;
    HEWindow* first = editor.Document("Untitled 1");
    editor.Command(first, 'N');
    HEWindow* w = editor.Document("Untitled 2");
    editor.driver.Type(w, "CAFE");

    // Closing the panel instead of saving keeps the window, and a later
    // Save As saves without closing.
    editor.Command(w, 'W');
    EXPECT_EQ(editor.driver.AlertText(), "Save changes to the file \"Untitled 2\"?");
    ASSERT_TRUE(editor.driver.AnswerAlert("Save"));
    EXPECT_TRUE(PanelShowing(editor));
    ASSERT_TRUE(editor.driver.CancelPanel());
    EXPECT_EQ(editor.DocumentTitles().size(), 2u);
    // Shift with S asks for Save As. The close begun earlier must have been forgotten when the
    // panel was cancelled; if it were still pending, this save would close the window and the
    // title could not be read below.
    editor.Command(w, 'S', B_SHIFT_KEY);
    ASSERT_TRUE(editor.driver.AnswerSavePanel(dir.root, "kept.bin"));
    EXPECT_EQ(dir.Read("kept.bin"), apptest::Bytes({0xCA, 0xFE}));
    EXPECT_EQ(editor.Read(w, [&] { return std::string(w->Title()); }), "kept.bin");

    // Saving from the close question writes the file and closes the window.
    editor.driver.Type(first, "01");
    editor.Command(first, 'W');
    ASSERT_TRUE(editor.driver.AnswerAlert("Save"));
    ASSERT_TRUE(editor.driver.AnswerSavePanel(dir.root, "closed.bin"));
    EXPECT_EQ(dir.Read("closed.bin"), apptest::Bytes({0x01}));
    // The window's closing must show in both places: among the document windows and in the window
    // list that the application keeps in step with them.
    EXPECT_EQ(editor.DocumentTitles(), Titles{"kept.bin"});
    EXPECT_EQ(editor.WindowListTitles(), Titles{"kept.bin"});
}

// The three ways out of a close: no question for an unchanged document, "Cancel" that keeps window
// and changes, and "Don't Save" that drops them. The only window is closed in the first and last
// case, so the application quits as well.
TEST(WindowSave, CloseQuestionCancelAndDontSave) {
    ScratchDir dir;
    {
        Editor editor({dir.Write("doc.bin", "d")});
        editor.driver.Close(editor.Document("doc.bin"));
        EXPECT_TRUE(editor.driver.WaitForQuit()) << "an unchanged window closes without a question";
    }
    // The inner scope has ended the first Editor before this one starts on the same file.
    Editor again({dir.Path("doc.bin")});
    HEWindow* w = again.Document("doc.bin");
    again.driver.Type(w, "F");
    again.driver.Close(w);
    ASSERT_TRUE(again.driver.AnswerAlert("Cancel"));
    EXPECT_TRUE(again.Modified(w));
    again.driver.Close(w);
    ASSERT_TRUE(again.driver.AnswerAlert("Don't Save"));
    EXPECT_TRUE(again.driver.WaitForQuit());
    EXPECT_EQ(dir.Read("doc.bin"), "d");
}

// What the save panel replies is checked again: a name it should never give,
// or a folder that went away meanwhile, ends in the alert and changes nothing.
TEST(WindowSave, ImpossibleReplyFromThePanel) {
    ScratchDir dir;
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    editor.driver.Type(w, "1");
    // The first three rows are names that cannot be a file's: one with a slash, one of 256 bytes
    // where 255 is the usual limit, and an empty one. The last has a valid name in a folder that
    // was never created, so it fails with a different alert.
    struct Row {
        std::string directory;
        std::string name;
        std::string alert;
    } rows[] = {
        {dir.root, "a/b", "Save Error: B_BAD_VALUE"},
        {dir.root, std::string(256, 'x'), "Save Error: B_BAD_VALUE"},
        {dir.root, "", "Save Error: B_BAD_VALUE"},
        {dir.Path("gone"), "x.bin", "Couldn't find file \"x.bin\"."},
    };
    for (const Row& row : rows) {
        BMessage reply(B_SAVE_REQUESTED);
        entry_ref directory(row.directory, "");
        reply.AddRef("directory", &directory);
        reply.AddString("name", row.name.c_str());
        // The reply is sent straight to the window, as the panel would send it, because the panel
        // itself would not give these names.
        BMessenger(w, w).SendMessage(&reply);
        editor.driver.WaitForIdle();
        EXPECT_EQ(editor.driver.AlertText(), row.alert) << row.name;
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        // Title and modified flag are checked in every round, so a reply that was half adopted
        // shows at its own row and does not disturb the next.
        EXPECT_EQ(editor.Read(w, [&] { return std::string(w->Title()); }), "Untitled 1");
        EXPECT_TRUE(editor.Modified(w));
    }
    // Nothing may have been created in the folder, not even a temporary file.
    EXPECT_TRUE(dir.Names().empty());
}

// A full disk (a file-size limit here) during a save from the close question:
// the alert, the original byte for byte, no temporary file, the window still
// open, modified and titled as before.
TEST(WindowSave, FailedSaveKeepsEverythingAndCallsOffTheClose) {
    ScratchDir dir;
    const std::string original(3000, 'o');
    dir.Write("doc.bin", original);
    // The limit would stay in force for later tests in this process, so the body runs in a child.
    // It reports by its returned text, where an empty string means success; the files are checked
    // in the parent afterwards.
    EXPECT_CHILD_OK([&]() -> std::string {
        // The original's 3000 bytes fit under 4096, but the paste adds 6000 hex digits, that is
        // 3000 bytes, and the 6000 bytes then to be written do not. The write therefore fails
        // partway, after some of the data is out.
        apptest::LimitFileSize(4096);
        Editor editor({dir.Path("doc.bin")});
        HEWindow* w = editor.Document("doc.bin");
        if (w == nullptr) return "no window";
        editor.driver.SetClipboardText(std::string(6000, 'A'));  // 3000 bytes more
        editor.Command(w, 'V');
        editor.driver.Close(w);
        if (!editor.driver.AnswerAlert("Save")) return "no close question";
        std::string text = editor.driver.AlertText();
        if (text != HEWindow::WarnUserText(B_FILE_TOO_LARGE, "doc.bin")) return "alert: " + text;
        editor.driver.AnswerAlert("OK");
        if (editor.DocumentTitles() != Titles{"doc.bin"}) return "the window closed";
        if (!editor.Modified(w)) return "not modified any more";
        return "";
    });
    EXPECT_EQ(dir.Read("doc.bin"), original);
    EXPECT_EQ(dir.Names(), Titles{"doc.bin"});
}

TEST(WindowSave, ReadOnlyDirectory) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("locked"));
    std::string path = dir.Write("locked/doc.bin", "ro", 0444);
    // The folder is locked only after the file is in it, since mode 0555 lets an ordinary user add
    // no entries.
    chmod(dir.Path("locked").c_str(), 0555);
    EXPECT_CHILD_OK([&]() -> std::string {
        // Permission bits do not hold back root, so the test must run as an ordinary user to see
        // the refusal. Privileges once dropped may not come back, hence the child process.
        if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
        Editor editor({path});
        HEWindow* w = editor.Document("doc.bin");
        if (w == nullptr) return "no window";
        editor.Command(w, 'N');
        HEWindow* untitled = editor.Document("Untitled 1");
        editor.driver.Type(untitled, "1");
        editor.Command(untitled, 'S');
        editor.driver.AnswerSavePanel(dir.Path("locked"), "x.bin");
        std::string text = editor.driver.AlertText();
        if (text != "The volume seems to be read-only.") return "new file, alert: " + text;
        editor.driver.AnswerAlert("OK");
        if (!editor.Modified(untitled)) return "untitled: not modified any more";
        // The untitled window is discarded first, so that the quit below has only doc.bin to ask
        // about.
        editor.driver.Close(untitled);
        editor.driver.AnswerAlert("Don't Save");

        // Quitting with a modified read-only file: the save fails, the window
        // stays and the application keeps running.
        editor.driver.Type(w, "2");
        editor.Command(w, 'Q');
        editor.driver.AnswerAlert("Save");
        text = editor.driver.AlertText();
        if (text != "The volume seems to be read-only.") return "named file, alert: " + text;
        editor.driver.AnswerAlert("OK");
        if (!editor.driver.AppRunning()) return "the application quit";
        if (editor.DocumentTitles() != Titles{"doc.bin"}) return "the window closed";
        return editor.Modified(w) ? "" : "named: not modified any more";
    });
    EXPECT_EQ(dir.Read("locked/doc.bin"), "ro");
}

// A file written by someone else since the window read or saved it is not
// overwritten unasked. "Cancel" keeps the changes in the window and calls off
// a close; "Save" (the default, rightmost) writes; the window's own save is
// remembered and not asked about again.
TEST(WindowSave, FileChangedOnDiskIsAskedAbout) {
    // Follows one window through each answer to this question. The order matters: each step relies
    // on the modified flag and on the knowledge of the file that the step before it left.
    const std::string question = "The file \"doc.bin\" was changed on disk since it was opened.\nSave anyway?";
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", "original")});
    HEWindow* w = editor.Document("doc.bin");
    editor.driver.Type(w, "AB");
    std::string edited = editor.Bytes(w);
    dir.Write("doc.bin", "written by another program");

    editor.Command(w, 's');
    EXPECT_EQ(editor.driver.AlertText(), question);
    EXPECT_EQ(editor.driver.AlertButtons(), (Titles{"Cancel", "Save"}));
    ASSERT_TRUE(editor.driver.AnswerAlert("Cancel"));
    EXPECT_TRUE(editor.Modified(w));
    EXPECT_EQ(dir.Read("doc.bin"), "written by another program");

    // Two questions come in turn here: "Save" answers the one about closing, which starts the
    // save, and the save then asks about the changed file. "Cancel" in the second must also end
    // the close.
    editor.driver.Close(w);
    ASSERT_TRUE(editor.driver.AnswerAlert("Save"));
    EXPECT_EQ(editor.driver.AlertText(), question);
    ASSERT_TRUE(editor.driver.AnswerAlert("Cancel"));
    EXPECT_EQ(editor.DocumentTitles(), Titles{"doc.bin"}) << "the close is called off";
    EXPECT_TRUE(editor.Modified(w));

    editor.Command(w, 's');
    // This "Save" answers the question about the changed file directly, as no close is under way.
    ASSERT_TRUE(editor.driver.AnswerAlert("Save"));
    EXPECT_EQ(editor.driver.AlertText(), "");
    EXPECT_EQ(dir.Read("doc.bin"), edited);
    EXPECT_FALSE(editor.Modified(w));

    editor.driver.Type(w, "C");
    editor.Command(w, 's');
    EXPECT_EQ(editor.driver.AlertText(), "") << "its own save is no change on disk";
    EXPECT_EQ(dir.Read("doc.bin"), editor.Bytes(w));

    // Revert reads the file anew: what it read is what the window knows.
    dir.Write("doc.bin", "changed again");
    editor.driver.Type(w, "D");
    editor.Choose(w, "File/Revert" + E);
    ASSERT_TRUE(editor.driver.AnswerAlert("Revert"));
    // The revert left the document unmodified, so a new edit gives the save something to write. No
    // question may follow, although the file differs from what the window last saved.
    editor.driver.Type(w, "E");
    editor.Command(w, 's');
    EXPECT_EQ(editor.driver.AlertText(), "");
}

// The same file open in two windows: a save in one is a change on disk for
// the other.
TEST(WindowSave, SaveInAnotherWindowIsAChangeOnDisk) {
    // Each window must keep its own knowledge of the file; if it were shared by path, the first
    // window's save would pass for the second's own and no question would come.
    ScratchDir dir;
    std::string path = dir.Write("doc.bin", "shared");
    Editor editor({path, path});
    std::vector<HEWindow*> windows;
    editor.WithApp([&](HEApplication* app) {
        for (int32 i = 0; i < app->CountDocumentWindows(); i++)
            windows.push_back(app->DocumentWindowAt(i));
    });
    // Asserted before the vector is indexed: opening one path twice has to give two windows, not
    // bring the first to the front.
    ASSERT_EQ(windows.size(), 2u);
    editor.driver.Type(windows[0], "11");
    editor.Command(windows[0], 's');
    EXPECT_EQ(editor.driver.AlertText(), "");

    editor.driver.Type(windows[1], "22");
    editor.Command(windows[1], 's');
    EXPECT_EQ(editor.driver.AlertText(), "The file \"doc.bin\" was changed on disk since it was opened.\nSave anyway?");
    ASSERT_TRUE(editor.driver.AnswerAlert("Save"));
    // The second window never read the first one's save, so "Save" writes its own 0x22 before the
    // original text and the first window's 0x11 is lost.
    EXPECT_EQ(dir.Read("doc.bin"), apptest::Bytes({0x22}) + "shared");
}

// A name that is not UTF-8 is saved under its bytes and shown with U+FFFD
// for each byte that is not part of a character.
TEST(WindowSave, NamesThatAreNotUtf8) {
    // Each invalid byte gives its own U+FFFD, not each broken sequence: the two bytes left of a
    // cut three-byte character become two marks, and the three bytes of a surrogate become three.
    // Valid characters of two and four bytes pass unchanged.
    struct Row {
        std::string name, title;
    } rows[] = {
        {"caf\xC3\xA9.bin", "caf\xC3\xA9.bin"},
        {"bad\xFF.bin", "bad\xEF\xBF\xBD.bin"},
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"long\xC0\xAF", "long\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong '/'
        {"half\xED\xA0\x80", "half\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HEWindow::TitleFor(row.name.c_str()), row.title) << row.name;

    ScratchDir dir;
    Editor editor({dir.Write("old.bin", "o")});
    HEWindow* w = editor.Document("old.bin");
    editor.driver.Type(w, "7");
    // As the panel replies for a file chosen from its list.
    BMessage reply(B_SAVE_REQUESTED);
    entry_ref directory(dir.root, "");
    reply.AddRef("directory", &directory);
    reply.AddString("name", "bad\xFF.bin");
    BMessenger(w, w).SendMessage(&reply);
    editor.driver.WaitForIdle();
    // The title and the name on disk part here: the title shows the mark, while the file must be
    // found under the raw byte 0xFF. Building the path from the title would write a different
    // file.
    EXPECT_EQ(editor.Read(w, [&] { return std::string(w->Title()); }), "bad\xEF\xBF\xBD.bin");
    EXPECT_EQ(dir.Read("bad\xFF.bin"), apptest::Bytes({0x70, 'o'}));
}

// The close question that quitting asks (on the application's thread) sits
// centred over its window, and the window takes no keys meanwhile: typing
// there is not applied after the answer. The window still follows a resize.
TEST(WindowSave, CloseQuestionOfAQuitIsModalToItsWindow) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", "d")});
    HEWindow* w = editor.Document("doc.bin");
    editor.driver.Type(w, "F");
    const std::string typed = editor.Bytes(w);
    // The quit goes to the application and not to the window, so the question is asked from the
    // application's thread while the window's own thread goes on running.
    editor.app.SendMessage(B_QUIT_REQUESTED);
    editor.driver.WaitForIdle();
    ASSERT_EQ(editor.driver.AlertText(), "Save changes to the file \"doc.bin\"?");
    BRect alert;
    for (const platform::WindowInfo& info : editor.driver.Windows())
        if (info.isAlert) alert = info.frame;
    const BRect frame = w->Frame();
    // The centres are compared with a tolerance of one pixel, because halving an odd difference in
    // size can round either way.
    EXPECT_NEAR((alert.left + alert.right) / 2, (frame.left + frame.right) / 2, 1);
    EXPECT_NEAR((alert.top + alert.bottom) / 2, (frame.top + frame.bottom) / 2, 1);

    // A pixel 3 in from the left and 3 up from the bottom, inside the status line, is taken as the
    // reference before the resize.
    const rgb_color status = editor.driver.PixelColor(w, BPoint(3, frame.Height() - 3));
    editor.driver.Type(w, "12");
    editor.driver.Key(w, B_BACKSPACE);
    editor.driver.Resize(w, frame.Width() + 40, frame.Height() + 60);
    // The frame was copied before the resize, so the added 60 is put in by hand to reach the same
    // distance from the new bottom edge. An equal colour means the status line moved down with it.
    const rgb_color moved = editor.driver.PixelColor(w, BPoint(3, frame.Height() + 60 - 3));
    EXPECT_TRUE(moved.red == status.red && moved.green == status.green && moved.blue == status.blue)
        << "the status line did not follow the resize";

    ASSERT_TRUE(editor.driver.AnswerAlert("Cancel"));
    EXPECT_TRUE(editor.driver.AppRunning());
    // Compared after the answer, so keys that were only held back and applied once the alert
    // closed would show here too.
    EXPECT_EQ(editor.Bytes(w), typed);
}
