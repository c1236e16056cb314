// The application: which windows open, their list order and numbering,
// quitting, the About box, and files that cannot be opened.
#include <sys/stat.h>
#include <unistd.h>

#include "AboutScrollView.h"
#include "AboutWindow.h"
#include "EditorTestSupport.h"
#include "EditorDriver.h"
#include "HEData.h"

using apptest::Editor;
using apptest::ScratchDir;
using Titles = std::vector<std::string>;

// With no files given, the application makes its own empty document, so there is a window to work
// in from the start.
TEST(AppWindows, StartedWithoutFilesOpensUntitledOne) {
    Editor editor;
    EXPECT_EQ(editor.DocumentTitles(), Titles{"Untitled 1"});
    EXPECT_EQ(editor.WindowListTitles(), Titles{"Untitled 1"});
}

TEST(AppWindows, FilesOpenInOrderAndUntitledNumbersAreNeverReused) {
    ScratchDir dir;
    Editor editor({dir.Write("one.bin", "1"), dir.Write("two.bin", "22")});
    // No untitled window; the second reference's window is in front.
    EXPECT_EQ(editor.WindowListTitles(), (Titles{"two.bin", "one.bin"}));

    HEWindow* two = editor.Document("two.bin");
    // The new windows pile up in front, so the newest number comes first. Numbering starts at 1
    // although two files are open: named documents use up no number. Command sends its key to
    // two.bin without moving that window forward, which is why two.bin stays behind all three.
    for (int i = 0; i < 3; i++)
        editor.Command(two, 'N');
    EXPECT_EQ(editor.WindowListTitles(), (Titles{"Untitled 3", "Untitled 2", "Untitled 1", "two.bin", "one.bin"}));

    editor.driver.Close(editor.Document("Untitled 2"));
    // The freed number 2 is not given out again; the count goes on to 4. Choose, unlike Command,
    // brings its window forward first: Untitled 3, Untitled 1, two.bin, one.bin becomes one.bin,
    // Untitled 3, Untitled 1, two.bin, and then Untitled 4 goes in front of one.bin.
    editor.Choose(editor.Document("one.bin"), "File/New");
    EXPECT_EQ(editor.WindowListTitles(), (Titles{"Untitled 4", "one.bin", "Untitled 3", "Untitled 1", "two.bin"}));

    // Activation moves a window to the front of the list.
    editor.driver.Activate(editor.Document("Untitled 1"));
    EXPECT_EQ(editor.WindowListTitles().front(), "Untitled 1");
}

TEST(AppWindows, ClosingTheLastWindowQuits) {
    Editor editor;
    editor.Command(editor.Document("Untitled 1"), 'N');
    // One window is still left here, so the application must go on; closing that one from the menu
    // then ends it.
    editor.driver.Close(editor.Document("Untitled 1"));
    EXPECT_TRUE(editor.driver.AppRunning());
    editor.Choose(editor.Document("Untitled 2"), "File/Close");
    EXPECT_TRUE(editor.driver.WaitForQuit());
}

TEST(AppWindows, QuitAsksTheMostRecentlyActivatedWindowFirst) {
    Editor editor;
    HEWindow* first = editor.Document("Untitled 1");
    editor.driver.Type(first, "12");
    editor.Command(first, 'N');
    HEWindow* second = editor.Document("Untitled 2");
    editor.driver.Type(second, "34");
    // Untitled 2 was in front as the newer window. Activating the first one turns the order round,
    // so the questions that follow show that activation counts, not age.
    editor.driver.Activate(first);

    editor.Command(first, 'Q');
    EXPECT_EQ(editor.driver.AlertText(), "Save changes to the file \"Untitled 1\"?");
    EXPECT_EQ(editor.driver.AlertButtons(), (Titles{"Don't Save", "Cancel", "Save"}));
    ASSERT_TRUE(editor.driver.AnswerAlert("Don't Save"));
    EXPECT_EQ(editor.driver.AlertText(), "Save changes to the file \"Untitled 2\"?");
    // Cancel stops the quit at this window but undoes nothing: Untitled 1, already answered with
    // Don't Save, is closed and stays closed.
    ASSERT_TRUE(editor.driver.AnswerAlert("Cancel"));

    EXPECT_TRUE(editor.driver.AppRunning());
    EXPECT_EQ(editor.DocumentTitles(), Titles{"Untitled 2"});
    EXPECT_EQ(editor.WindowListTitles(), Titles{"Untitled 2"});
    // The two typed characters are the hex digits of a single byte, so "34" gives 0x34 and not the
    // two characters 3 and 4.
    EXPECT_EQ(editor.Bytes(editor.Document("Untitled 2")), apptest::Bytes({0x34}));
}

TEST(AppAbout, OneAtATimeAndOpensAgainAfterClosing) {
    Editor editor;
    HEWindow* doc = editor.Document("Untitled 1");
    auto aboutWindows = [&] {
        int n = 0;
        for (const auto& info : editor.driver.Windows())
            if (info.title == "About Tarnwicket" && !info.hidden) n++;
        return n;
    };
    // The top of a view's bounds is how far its content has been scrolled. The view is reached
    // through the About window, so this may be called only while that window is open.
    auto scrollTop = [&] {
        BWindow* about = editor.driver.FindWindow("About Tarnwicket");
        return editor.Read(about, [&] { return about->FindView("scrollview")->Bounds().top; });
    };

    editor.Choose(doc, "File/About Tarnwicket");
    editor.Choose(doc, "File/About Tarnwicket");
    EXPECT_EQ(aboutWindows(), 1);
    // The credits have come to rest, all three lines in view.
    EXPECT_EQ(scrollTop(), 30);

    editor.driver.Close(editor.driver.FindWindow("About Tarnwicket"));
    EXPECT_EQ(aboutWindows(), 0);
    // The application must forget the closed window; a pointer kept here would make the next
    // request turn to a window that is gone.
    editor.WithApp([](HEApplication* app) { EXPECT_EQ(app->About(), nullptr); });
    editor.Choose(doc, "File/About Tarnwicket");
    EXPECT_EQ(aboutWindows(), 1);
    EXPECT_EQ(scrollTop(), 30);
}

TEST(AppAbout, ClosingDuringTheScrollEndsItCleanly) {
    Editor editor;
    HEWindow* doc = editor.Document("Untitled 1");
    // Closed from the application's thread while the credits still move: the
    // close waits for the current step only.
    editor.WithApp([](HEApplication* app) {
        app->AboutRequested();
        // Sending without asking for a reply only queues the quit request, so the application's
        // thread does not wait for the window. It is sent in the same call that opened the window,
        // before the credits can have come to rest.
        BMessenger(app->About(), app->About()).SendMessage(B_QUIT_REQUESTED);
    });
    editor.driver.WaitForIdle();
    EXPECT_EQ(editor.driver.FindWindow("About Tarnwicket"), nullptr);
    editor.Choose(doc, "File/About Tarnwicket");
    EXPECT_NE(editor.driver.FindWindow("About Tarnwicket"), nullptr);
}

// Each file that cannot be a document gets an alert naming it and the reason,
// and no window; with nothing left open the application ends.
TEST(AppOpenFailures, NoWindowAnAlertAndTheApplicationEnds) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    // Opening a pipe for reading normally blocks until somebody writes to it, and nobody does
    // here. The type therefore has to be found out without such an open, or the application would
    // hang instead of showing its alert.
    ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0666), 0);
    struct Row {
        std::string path;
        std::string text;
    } rows[] = {
        {dir.Path("folder"), "Couldn't open \"folder\".\nIt is a folder, not a file."},
        {"/", "Couldn't open \"/\".\nIt is a folder, not a file."},
        {dir.Path("pipe"), "Couldn't open \"pipe\".\nIt is not a regular file (it is a device, a pipe or a socket)."},
        {"/dev/null", "Couldn't open \"null\".\nIt is not a regular file (it is a device, a pipe or a socket)."},
        {dir.Path("missing.bin"), "Couldn't open \"missing.bin\".\nThere is no such file."},
    };
    // Each row needs an application of its own, because the one before has ended with its alert.
    for (const Row& row : rows) {
        Editor editor({row.path});
        EXPECT_EQ(editor.driver.AlertText(), row.text);
        // A failed file is not made up for with an untitled window, unlike a start without any
        // files.
        EXPECT_TRUE(editor.DocumentTitles().empty()) << row.path;
        ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
        EXPECT_TRUE(editor.driver.WaitForQuit()) << row.path;
    }
}

TEST(AppOpenFailures, TooLittleMemory) {
    ScratchDir dir;
    std::string path = dir.Write("big.bin", std::string(100000, 'b'));
    // Set before the editor starts, because the file is opened during the start. The 100000 bytes
    // of the file are over the limit and fail, while requests of up to 50000 bytes still succeed.
    HEData::failAllocation = [](int64_t size) { return size > 50000; };
    Editor editor({path});
    EXPECT_EQ(editor.driver.AlertText(), "Couldn't open \"big.bin\".\nThere is not enough memory to hold it.");
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    EXPECT_TRUE(editor.driver.WaitForQuit());
    HEData::failAllocation = nullptr;
}

TEST(AppOpenFailures, NoPermission) {
    ScratchDir dir;
    std::string path = dir.Write("secret.bin", "s", 0000);
    // Root may read a file whatever its mode, so mode 0000 refuses nobody until privileges are
    // dropped. That is done in a child process, which leaves the test program's own rights as they
    // were. An empty string means success; other text says what went wrong or why the test is
    // skipped.
    EXPECT_CHILD_OK([&]() -> std::string {
        if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
        Editor editor({path});
        std::string text = editor.driver.AlertText();
        if (text != "Couldn't open \"secret.bin\".\nYou are not allowed to read it.") return "alert: " + text;
        editor.driver.AnswerAlert("OK");
        return editor.driver.WaitForQuit() ? "" : "still running";
    });
}

TEST(AppOpenFailures, TheReadableFilesStillOpen) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    Editor editor({dir.Write("good.bin", "g"), dir.Path("folder")});
    EXPECT_EQ(editor.driver.AlertText(), "Couldn't open \"folder\".\nIt is a folder, not a file.");
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    // One document did open, so answering the alert does not end the application as it does when
    // every file fails.
    EXPECT_TRUE(editor.driver.AppRunning());
    EXPECT_EQ(editor.DocumentTitles(), Titles{"good.bin"});
    EXPECT_EQ(editor.Bytes(editor.Document("good.bin")), "g");
}

TEST(AppOpenFailures, OpenPanelChoiceThatCannotBeReadLeavesOthersOpen) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0666), 0);
    std::string good = dir.Write("ok.bin", "k");
    Editor editor;
    editor.Command(editor.Document("Untitled 1"), 'O');
    ASSERT_TRUE(editor.driver.AnswerOpenPanel({good, dir.Path("pipe")}));
    EXPECT_EQ(editor.driver.AlertText(),
              "Couldn't open \"pipe\".\nIt is not a regular file (it is a device, a pipe or a socket).");
    ASSERT_TRUE(editor.driver.AnswerAlert("OK"));
    // The file that could be read opens in front, and Untitled 1 stays open behind it although it
    // is empty and unused.
    EXPECT_EQ(editor.WindowListTitles(), (Titles{"ok.bin", "Untitled 1"}));
}
