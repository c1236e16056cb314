// The open and save panels on the headless backend, answered as a person
// would: the replies, the replace question, and every way of cancelling.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <Application.h>
#include <Button.h>
#include <FilePanel.h>
#include <InterfaceDefs.h>
#include <TestDriver.h>
#include <TextControl.h>
#include <TextView.h>

#include "FileListView.h"
#include "FilePanelWindow.h"
#include "StoragePaths.h"
#include "StorageFixture.h"

namespace {

using platform::TestDriver;

// Runs open and save panels inside an application on the test driver and checks the messages they
// send back. A test makes, shows or changes its panel through OnApp, which posts a closure to the
// application's thread and waits for idle; it then acts on the window through the driver and takes
// the recorded replies. PanelApp runs those closures and stores the other messages it handles,
// under a mutex because the test thread empties the store. Taking the replies clears them, so each
// check sees just what arrived since the one before.
constexpr uint32 kCall = 'call';

// Records what the panels send it, and runs test code on its own thread
// (panels are made and shown there, as the editor does).
class PanelApp : public BApplication {
public:
    PanelApp() : BApplication("application/x-vnd.tw-panel-test") {}

    void MessageReceived(BMessage* message) override {
        if (message->what == kCall) {
            void* f = nullptr;
            // The pointer leads to a function object on OnApp's stack, which is valid because
            // OnApp waits for the call to finish. These calls are not recorded, so they never
            // count as replies.
            if (message->FindPointer("f", &f) == B_OK) (*static_cast<std::function<void()>*>(f))();
            return;
        }
        Record(message);
    }
    // BApplication hands B_REFS_RECEIVED to this hook and not to MessageReceived, so without it
    // the open panel's replies would go unrecorded.
    void RefsReceived(BMessage* message) override { Record(message); }

    // Hands over the whole store and leaves it empty in one locked step, so no message is lost or
    // returned twice.
    std::vector<BMessage> Take() {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(received, {});
    }

private:
    std::mutex lock;
    std::vector<BMessage> received;

    void Record(BMessage* message) {
        std::lock_guard<std::mutex> guard(lock);
        // A copy is kept because the looper disposes of the message once it has been handled.
        received.push_back(*message);
    }
};

class FilePanelTest : public StorageFixture {
protected:
    // Set by the driver's factory in SetUp and used afterwards to collect replies.
    PanelApp* app = nullptr;
    std::unique_ptr<TestDriver> driver;
    BFilePanel* panel = nullptr;  // made and deleted on the application's thread

    void SetUp() override {
        StorageFixture::SetUp();
        // The tests rely on these names and contents: mixed case for the sorting, one hidden file,
        // and "c" holding its own name so that an unwanted write would show.
        Write("b.bin", "b");
        Write("A.bin", "a");
        Write("c", "c");
        Write(".hidden", "h");
        Mkdir("sub");
        Mkdir("Zed");
        Write("sub/inner.bin", "i");
        driver = std::make_unique<TestDriver>([this] { return app = new PanelApp; });
    }

    void TearDown() override {
        // The panel goes first, while the application still runs and can execute the call;
        // resetting the driver before this would leave no thread to delete it on.
        if (panel != nullptr) OnApp([this] { delete panel; });
        driver.reset();
        StorageFixture::TearDown();
    }

    // Runs f on the application's thread and waits until all is idle.
    void OnApp(std::function<void()> f) {
        BMessage call(kCall);
        // Passes the address of the parameter itself, so this function must not return before the
        // closure has run. The wait below ensures that.
        call.AddPointer("f", &f);
        be_app_messenger.SendMessage(&call);
        driver->WaitForIdle();
    }

    void MakePanel(file_panel_mode mode, bool show = true) {
        OnApp([&] {
            // The start folder is given as parent and leaf: a root of "/a/b" becomes directory
            // "/a" and name "b".
            entry_ref start(parent_of_root(), leaf_of_root());
            panel = new BFilePanel(mode, nullptr, &start);
            // Passing false leaves the panel hidden, so a test can prepare it before it appears.
            if (show) panel->Show();
        });
    }
    std::string parent_of_root() const { return root.substr(0, root.rfind('/')); }
    std::string leaf_of_root() const { return root.substr(root.rfind('/') + 1); }

    // Gives null if the panel's window is of another type. Callers use the result without checking
    // it.
    FilePanelWindow* Window() const { return dynamic_cast<FilePanelWindow*>(panel->Window()); }

    bool Showing() {
        bool showing = false;
        // Asked on the application's thread, after earlier work has settled.
        OnApp([&] { showing = panel->IsShowing(); });
        return showing;
    }

    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        // The names are copied under the window's lock, so the caller can compare them without
        // holding it.
        driver->WithLocked(Window(), [&] {
            for (const FileListView::Item& item : Window()->List()->Items())
                names.push_back(item.name);
        });
        return names;
    }

    std::string Folder() {
        std::string folder;
        driver->WithLocked(Window(), [&] { folder = Window()->Folder(); });
        return folder;
    }

    BPoint Centre(BView* view) {
        BPoint centre;
        driver->WithLocked(Window(), [&] {
            BRect b = view->Bounds();
            // The driver clicks in window coordinates. Going through the screen gives the right
            // point however deeply the view is nested.
            centre = Window()->ConvertFromScreen(
                view->ConvertToScreen(BPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
        });
        return centre;
    }

    BPoint Row(const std::string& name) {
        // Stays at (-1, -1) when the name is not listed, so a click for a missing row falls
        // outside the window's content and hits no other row.
        BPoint where(-1, -1);
        driver->WithLocked(Window(), [&] {
            FileListView* list = Window()->List();
            int32 index = list->IndexOf(name);
            if (index < 0) return;
            BRect row = list->ItemFrame(index);
            where =
                Window()->ConvertFromScreen(list->ConvertToScreen(BPoint(row.left + 30, (row.top + row.bottom) / 2)));
        });
        return where;
    }

    // Replaces a field's text by typing into it, then presses Enter.
    void TypeInto(BTextControl* field, const std::string& text) {
        driver->WithLocked(Window(), [&] {
            field->TextView()->MakeFocus(true);
            // With everything selected, the first typed character replaces the old text. Empty
            // text types nothing and would leave the old text in place.
            field->TextView()->SelectAll();
        });
        driver->Type(Window(), text);
        driver->Key(Window(), B_ENTER);
    }

    // The one message the application received since the last call.
    BMessage OnlyReply() {
        std::vector<BMessage> replies = app->Take();
        // EXPECT is used because ASSERT cannot return from a function with a result. On a wrong
        // count the caller gets the first message or an empty one, and its own checks go on
        // without a crash.
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? BMessage() : replies[0];
    }
};

std::vector<entry_ref> refs_of(const BMessage& message) {
    std::vector<entry_ref> refs;
    entry_ref ref;
    // Collects refs by index until one is not found, keeping the message's order; a message
    // without refs gives an empty list.
    for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++)
        refs.push_back(ref);
    return refs;
}

TEST_F(FilePanelTest, ListsFoldersFirstSortedWithoutHiddenFiles) {
    MakePanel(B_OPEN_PANEL);
    // Sorting ignores case: "sub" comes before "Zed", though a byte comparison would put the
    // capital first.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"sub", "Zed", "A.bin", "b.bin", "c"}));
    std::vector<platform::WindowInfo> panels;
    for (const platform::WindowInfo& info : driver->Windows())
        if (info.isFilePanel) panels.push_back(info);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].title, "Open");
    EXPECT_FALSE(panels[0].hidden);
}

TEST_F(FilePanelTest, OpenRepliesWithSeveralRefsAndHides) {
    MakePanel(B_OPEN_PANEL);
    ASSERT_TRUE(driver->AnswerOpenPanel({Path("b.bin"), Path("A.bin")}));
    BMessage reply = OnlyReply();
    EXPECT_EQ(reply.what, B_REFS_RECEIVED);
    // In the list's order, whatever order they were picked in.
    EXPECT_EQ(refs_of(reply), (std::vector<entry_ref>{{root, "A.bin"}, {root, "b.bin"}}));
    EXPECT_FALSE(Showing());

    // Shown again it starts where it was left, with nothing selected.
    OnApp([&] { panel->Show(); });
    EXPECT_EQ(Folder(), root);
    // Confirming with nothing selected sends no reply and keeps the panel open.
    driver->Click(Window(), Centre(Window()->ConfirmButton()));
    EXPECT_TRUE(app->Take().empty());
    EXPECT_TRUE(Showing());
}

TEST_F(FilePanelTest, NavigatesByDoubleClickParentAndTypedPath) {
    MakePanel(B_OPEN_PANEL);
    // The last two arguments are the modifiers and the click count.
    driver->Click(Window(), Row("sub"), 0, 2);
    EXPECT_EQ(Folder(), Path("sub"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"inner.bin"}));

    driver->Click(Window(), Centre(Window()->ParentButton()));
    EXPECT_EQ(Folder(), root);

    TypeInto(Window()->FolderField(), "Zed");  // relative to the folder shown
    EXPECT_EQ(Folder(), Path("Zed"));
    // A path that does not exist leaves the folder as it was.
    TypeInto(Window()->FolderField(), Path("nothing"));
    EXPECT_EQ(Folder(), Path("Zed"));
    // None of the moves so far may have sent a reply. This also clears the store for the checks
    // that follow.
    EXPECT_TRUE(app->Take().empty());

    // A typed file path opens that file; so does a double click on a file.
    TypeInto(Window()->FolderField(), Path("sub/inner.bin"));
    EXPECT_EQ(refs_of(OnlyReply()), (std::vector<entry_ref>{{Path("sub"), "inner.bin"}}));
    OnApp([&] { panel->Show(); });
    // The row is found because opening by a typed path also moved the panel to that file's folder.
    driver->Click(Window(), Row("inner.bin"), 0, 2);
    EXPECT_EQ(refs_of(OnlyReply()), (std::vector<entry_ref>{{Path("sub"), "inner.bin"}}));
}

TEST_F(FilePanelTest, SelectionFollowsCommandAndShiftClicks) {
    MakePanel(B_OPEN_PANEL);
    struct Step {
        const char* row;
        uint32 modifiers;
        // Indexes into the sorted list: sub 0, Zed 1, A.bin 2, b.bin 3, c 4. Each step starts from
        // the selection and range start the previous one left.
        std::vector<int32> selection;
    } steps[] = {
        {"A.bin", 0, {2}},
        {"c", B_COMMAND_KEY, {2, 4}},
        {"A.bin", B_COMMAND_KEY, {4}},  // toggled off, and the range starts there
        {"b.bin", B_SHIFT_KEY, {2, 3}},
        {"sub", B_SHIFT_KEY, {0, 1, 2}},  // from the same start, the other way
        {"Zed", 0, {1}},
    };
    for (const Step& step : steps) {
        driver->Click(Window(), Row(step.row), step.modifiers);
        std::vector<int32> selection;
        driver->WithLocked(Window(), [&] { selection = Window()->List()->Selection(); });
        EXPECT_EQ(selection, step.selection) << step.row << " with " << step.modifiers;
    }
    // Folders in the selection are not opened; the files are.
    driver->Click(Window(), Row("sub"), 0);
    // Extends from row 0 to row 4, so both folders are selected along with the three files.
    driver->Click(Window(), Row("c"), B_SHIFT_KEY);
    driver->Click(Window(), Centre(Window()->ConfirmButton()));
    EXPECT_EQ(refs_of(OnlyReply()), (std::vector<entry_ref>{{root, "A.bin"}, {root, "b.bin"}, {root, "c"}}));
}

TEST_F(FilePanelTest, SaveRepliesWithDirectoryAndName) {
    MakePanel(B_SAVE_PANEL, false);
    OnApp([&] {
        // Set while the panel is still hidden, to check that the name is there once it opens.
        panel->SetSaveText("Untitled 1");
        panel->Show();
    });
    std::string proposed;
    driver->WithLocked(Window(), [&] { proposed = Window()->NameField()->Text(); });
    EXPECT_EQ(proposed, "Untitled 1");

    ASSERT_TRUE(driver->AnswerSavePanel(Path("sub"), "new.bin"));
    BMessage reply = OnlyReply();
    EXPECT_EQ(reply.what, B_SAVE_REQUESTED);
    entry_ref directory;
    ASSERT_EQ(reply.FindRef("directory", &directory), B_OK);
    EXPECT_EQ(directory, entry_ref(root, "sub"));
    std::string name;
    ASSERT_EQ(reply.FindString("name", &name), B_OK);
    EXPECT_EQ(name, "new.bin");
    EXPECT_FALSE(Showing());

    entry_ref where;
    OnApp([&] { panel->GetPanelDirectory(&where); });
    EXPECT_EQ(where, entry_ref(root, "sub"));  // kept for the next use

    // Shown again, the name is ready to be typed over.
    OnApp([&] { panel->Show(); });
    // Typed without a click or a select-all. The exact name in the reply shows that the field had
    // the focus and its old text was selected.
    driver->Type(Window(), "typed.bin");
    driver->Key(Window(), B_ENTER);
    reply = OnlyReply();
    reply.FindString("name", &name);
    EXPECT_EQ(name, "typed.bin");
    reply.FindRef("directory", &directory);
    EXPECT_EQ(directory, entry_ref(root, "sub"));
}

TEST_F(FilePanelTest, TypedNamesInTheSavePanel) {
    MakePanel(B_SAVE_PANEL);
    struct Row {
        const char* typed;
        bool replies;
        // Rows depend on their order, because the folder carries over. The second row leaves the
        // panel in "sub", from where "../Zed" leads to Zed, and the rows after it stay there.
        std::string directory;  // of the reply, or the folder shown afterwards
        const char* name;
    } rows[] = {
        {"plain.bin", true, root, "plain.bin"},    {"sub/deeper.bin", true, Path("sub"), "deeper.bin"},
        {"../Zed", false, Path("Zed"), ""},  // a folder is entered, not saved to
        {"missing/x.bin", false, Path("Zed"), ""}, {"", false, Path("Zed"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // Needed after a row that replied, since the reply hid the panel.
        OnApp([&] { panel->Show(); });
        if (row.typed[0] != '\0') {
            TypeInto(Window()->NameField(), row.typed);
        } else {
            // TypeInto cannot clear a field, as typing nothing would leave the old name to be
            // submitted.
            driver->WithLocked(Window(), [&] { Window()->NameField()->SetText(""); });
            driver->Key(Window(), B_ENTER);
        }
        // Taken directly and not through OnlyReply, because no reply is the right result for some
        // rows.
        std::vector<BMessage> replies = app->Take();
        ASSERT_EQ(replies.size(), row.replies ? 1u : 0u);
        if (row.replies) {
            entry_ref directory;
            replies[0].FindRef("directory", &directory);
            EXPECT_EQ(platform::path_of_ref(directory), row.directory);
            std::string name;
            replies[0].FindString("name", &name);
            EXPECT_EQ(name, row.name);
        } else {
            EXPECT_EQ(Folder(), row.directory);
        }
    }
}

TEST_F(FilePanelTest, ReplacingAnExistingFileIsAskedFirst) {
    MakePanel(B_SAVE_PANEL);
    ASSERT_TRUE(driver->AnswerSavePanel(root, "c"));
    EXPECT_NE(driver->AlertText().find("\"c\""), std::string::npos) << driver->AlertText();
    EXPECT_EQ(driver->AlertButtons(), (std::vector<std::string>{"Cancel", "Replace"}));
    ASSERT_TRUE(driver->AnswerAlert("Cancel"));
    // Cancelling the question returns to the panel: nothing is sent, not even a cancel message,
    // and it stays open for another try.
    EXPECT_TRUE(app->Take().empty());
    EXPECT_TRUE(Showing());

    ASSERT_TRUE(driver->AnswerSavePanel(root, "c"));
    ASSERT_TRUE(driver->AnswerAlert("Replace"));
    BMessage reply = OnlyReply();
    EXPECT_EQ(reply.what, B_SAVE_REQUESTED);
    std::string name;
    reply.FindString("name", &name);
    EXPECT_EQ(name, "c");
    EXPECT_FALSE(Showing());
    EXPECT_EQ(Read("c"), "c");  // the panel only asks; the owner writes
}

// A link is asked about like a file, even one that leads nowhere, and the
// question says where the save would write: the link itself stays.
TEST_F(FilePanelTest, ReplacingALinkNamesWhereItLeads) {
    ASSERT_EQ(symlink("c", (root + "/to-c").c_str()), 0);
    // Two links in a row. The question has to name the end of the chain, "c", and not the link in
    // between.
    ASSERT_EQ(symlink("to-c", (root + "/to-to-c").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/x.bin", (root + "/dangling").c_str()), 0);
    struct Row {
        const char* name;
        std::string target;
    } rows[] = {{"to-c", root + "/c"}, {"to-to-c", root + "/c"}, {"dangling", "/nonexistent/x.bin"}};
    MakePanel(B_SAVE_PANEL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(driver->AnswerSavePanel(root, row.name));
        EXPECT_EQ(driver->AlertText(), "A file named \"" + std::string(row.name) +
                                           "\" already exists in this folder.\nIt is a link to \"" + row.target +
                                           "\".\nDo you want to replace it?");
        // Leaves the panel open and the link untouched, so the next row can reuse the panel.
        ASSERT_TRUE(driver->AnswerAlert("Cancel"));
        EXPECT_TRUE(app->Take().empty());
    }
}

TEST_F(FilePanelTest, EveryWayOfClosingSendsCancel) {
    struct Way {
        const char* what;
        // The window is looked up when the closure runs. This table is built before the panel
        // exists, so it could not hold the window itself.
        std::function<void()> close;
    } ways[] = {
        {"Cancel button", [this] { EXPECT_TRUE(driver->CancelPanel()); }},
        {"Escape in the name field", [this] { driver->Key(Window(), B_ESCAPE); }},
        {"close box", [this] { driver->Close(Window()); }},
    };
    MakePanel(B_SAVE_PANEL, false);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        OnApp([&] { panel->Show(); });
        ASSERT_TRUE(Showing());
        way.close();
        BMessage reply = OnlyReply();
        EXPECT_EQ(reply.what, B_CANCEL);
        // The cancel message carries the code the panel would have used for a successful reply,
        // which tells the owner what was cancelled.
        int32 oldWhat = 0;
        EXPECT_EQ(reply.FindInt32("old_what", &oldWhat), B_OK);
        EXPECT_EQ(static_cast<uint32>(oldWhat), B_SAVE_REQUESTED);
        EXPECT_FALSE(Showing());
        EXPECT_NE(panel->Window(), nullptr);  // hidden, not gone
    }
}

TEST_F(FilePanelTest, SetMessageChangesTheReplyCode) {
    MakePanel(B_SAVE_PANEL);
    OnApp([&] {
        // This message ends with the lambda, well before the reply is sent, so the panel cannot
        // depend on the caller keeping it.
        BMessage closing('svqt');
        panel->SetMessage(&closing);
    });
    ASSERT_TRUE(driver->AnswerSavePanel(root, "fresh.bin"));
    BMessage reply = OnlyReply();
    EXPECT_EQ(reply.what, uint32('svqt'));
    // The directory and name are added to the owner's message just as to the standard one.
    EXPECT_TRUE(reply.HasData("directory"));
    EXPECT_TRUE(reply.HasData("name"));

    OnApp([&] { panel->Show(); });
    ASSERT_TRUE(driver->CancelPanel());
    reply = OnlyReply();
    int32 oldWhat = 0;
    reply.FindInt32("old_what", &oldWhat);
    // The code reported on cancelling follows SetMessage too and is not fixed by the panel's mode.
    EXPECT_EQ(static_cast<uint32>(oldWhat), uint32('svqt'));

    OnApp([&] {
        BMessage saving(B_SAVE_REQUESTED);
        panel->SetMessage(&saving);
        panel->Show();
    });
    // The earlier save wrote no file, so "fresh.bin" still does not exist and no replace question
    // appears.
    ASSERT_TRUE(driver->AnswerSavePanel(root, "fresh.bin"));
    EXPECT_EQ(OnlyReply().what, B_SAVE_REQUESTED);
}

TEST_F(FilePanelTest, ShowTwiceKeepsOneWindowInFront) {
    MakePanel(B_OPEN_PANEL);
    OnApp([&] { panel->Show(); });
    // Counts panel windows that are not hidden, so a second Show that opened another window would
    // give 2.
    int32 showing = 0;
    for (const platform::WindowInfo& info : driver->Windows())
        if (info.isFilePanel && !info.hidden) showing++;
    EXPECT_EQ(showing, 1);
    EXPECT_EQ(driver->ActiveWindow(), panel->Window());

    OnApp([&] { panel->Hide(); });
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(driver->CancelPanel());  // nothing to cancel
    // Neither Hide nor the refused cancel sends a message; hiding from code is not reported as a
    // cancel.
    EXPECT_TRUE(app->Take().empty());
}

}  // namespace
