// The Find panel: mode exchange, typing restrictions, the commands it sends
// and their fields, its buttons, hiding; and its road to the document.
#include <mutex>

#include <Button.h>
#include <CheckBox.h>
#include <Looper.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <TextControl.h>
#include <TextView.h>

#include "EditorTestSupport.h"
#include "EditorDriver.h"
#include "FindPanel.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

// Stands in for a document window: keeps the commands the panel sends.
class CommandProbe : public BLooper {
public:
    // A BLooper with its own thread once Run() is called, so commands arrive here while the test
    // thread goes on.
    CommandProbe() : BLooper("probe") {}
    // Stores a copy because the looper deletes the message when this returns. Nothing is passed on
    // to BLooper, so whatever arrives is recorded, expected or not.
    void MessageReceived(BMessage* message) override {
        std::lock_guard<std::mutex> hold(lock);
        received.push_back(*message);
    }
    // Hands over the list and leaves an empty one in its place under the same lock, so a command
    // is reported once and none is lost between reading and clearing.
    std::vector<BMessage> Take() {
        std::lock_guard<std::mutex> hold(lock);
        return std::exchange(received, {});
    }

private:
    // Guards received, which the looper's thread fills and the test thread empties.
    std::mutex lock;
    std::vector<BMessage> received;
};

// Field names in order, with their values as text.
std::string Describe(const BMessage& m) {
    std::string s;
    // The index has no upper bound; the loop ends when GetInfo finds no field at that index. A
    // message with a string and a bool comes out as: find="41" wrap=true.
    for (int32 i = 0;; i++) {
        const char* name;
        type_code type;
        if (m.GetInfo(B_ANY_TYPE, i, &name, &type) != B_OK) break;
        s += std::string(i ? " " : "") + name + "=";
        // Only strings and bools get a value. A field of another type shows as its name and "="
        // with nothing after it, which still makes a comparison fail if the field is unexpected.
        if (type == B_STRING_TYPE) {
            const char* value = "";
            m.FindString(name, &value);
            s += std::string("\"") + value + "\"";
        } else if (type == B_BOOL_TYPE) {
            bool value = false;
            m.FindBool(name, &value);
            s += value ? "true" : "false";
        }
    }
    return s;
}

// Runs the real panel in a real editor but points its commands at a probe, so tests check what is
// sent without a document acting on it.
struct FindPanelTest : ::testing::Test {
    void SetUp() override {
        editor = std::make_unique<Editor>();
        doc = editor->Document("Untitled 1");
        editor->Command(doc, 'F');
        panel = dynamic_cast<FindPanel*>(editor->driver.FindWindow("Find"));
        // A failure here leaves SetUp early with probe still null, which is why TearDown tests it.
        ASSERT_NE(panel, nullptr);
        probe = new CommandProbe();
        probe->Run();
        // Must come after the panel has been opened, and under its lock, since the panel's own
        // thread uses the target.
        editor->driver.WithLocked(panel, [&] { panel->SetTarget(BMessenger(probe, probe)); });
    }
    void TearDown() override {
        // Quit() needs the looper locked and deletes it, so there is no delete here and probe must
        // not be used afterwards.
        if (probe != nullptr && probe->Lock()) probe->Quit();
    }

    // The name must be that of a BTextControl in the panel: neither the lookup nor the cast is
    // checked. The text is copied inside the callback, so no pointer into the control outlives the
    // read.
    std::string FieldText(const char* name) {
        return editor->Read(panel,
                            [&] { return std::string(static_cast<BTextControl*>(panel->FindView(name))->Text()); });
    }
    // The click moves the focus to the field first, because typed keys go to whichever view has
    // it.
    void TypeInto(const char* name, const std::string& text) {
        editor->ClickView(panel, name);
        editor->driver.Type(panel, text);
    }
    bool Enabled(const char* button) {
        return editor->Read(panel, [&] { return static_cast<BButton*>(panel->FindView(button))->IsEnabled(); });
    }
    // Returns the commands sent since the last call, in order of arrival, and forgets them. It
    // waits first because panel and probe each handle messages in their own thread.
    std::vector<std::string> Sent() {
        editor->driver.WaitForIdle();
        std::vector<std::string> out;
        for (const BMessage& m : probe->Take()) {
            // Unpacks the four characters of the message code from the highest byte down, so
            // 'cmdf' reads as "cmdf"; the fifth element ends the string.
            char code[5] = {char(m.what >> 24), char(m.what >> 16), char(m.what >> 8), char(m.what), 0};
            out.push_back(std::string(code) + " " + Describe(m));
        }
        return out;
    }
    // A real click, so a button that is off sends nothing.
    void Press(const char* button) { editor->ClickView(panel, button); }

    std::unique_ptr<Editor> editor;
    HEWindow* doc = nullptr;
    FindPanel* panel = nullptr;
    // A plain pointer, since a running looper deletes itself in Quit(); a smart pointer would
    // delete it a second time.
    CommandProbe* probe = nullptr;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(FindPanelTest, StartsInHexModeWithReplaceButtonsOff) {
    EXPECT_FALSE(editor->Read(panel, [&] { return panel->IsStringMode(); }));
    EXPECT_FALSE(Enabled("replaceB"));
    EXPECT_FALSE(Enabled("repfindB"));
    EXPECT_TRUE(Enabled("repallB"));
    EXPECT_TRUE(Enabled("findB"));
    EXPECT_EQ(FieldText("findtext"), "");
    EXPECT_EQ(FieldText("replacetext"), "");
    EXPECT_EQ(editor->Read(panel, [&] { return static_cast<BCheckBox*>(panel->FindView("wrapcheck"))->Value(); }), 0);
    // A BTextControl gives the focus to the text view inside it, so the comparison is with that
    // child and not with the control.
    EXPECT_EQ(editor->Read(panel, [&] { return panel->CurrentFocus(); }), editor->Read(panel, [&] {
        return static_cast<BView*>(static_cast<BTextControl*>(panel->FindView("findtext"))->TextView());
    }));
}

TEST_F(FindPanelTest, HexModeRefusesWhatIsNotADigitOrSpace) {
    for (const char* field : {"findtext", "replacetext"}) {
        // G, x and - are dropped one by one while the rest of the input goes on: "4G1x- aF9"
        // leaves 4, 1, the space, a, F and 9, with their case kept.
        TypeInto(field, "4G1x- aF9");
        EXPECT_EQ(FieldText(field), "41 aF9") << field;
    }
}

TEST_F(FindPanelTest, EachModeKeepsItsOwnTexts) {
    // As the pop-up's item would: it marks itself and sends its code.
    auto chooseMode = [&](const char* mode) {
        // Invoke() only queues the message. The wait comes after the lock is released, because the
        // panel needs its lock to handle it.
        editor->driver.WithLocked(
            panel, [&] { static_cast<BMenuField*>(panel->FindView("modemenu"))->Menu()->FindItem(mode)->Invoke(); });
        editor->driver.WaitForIdle();
    };
    TypeInto("findtext", "41 42");
    TypeInto("replacetext", "43");
    // Swapping texts without comparing modes first would put the empty string-mode texts in the
    // fields here.
    chooseMode("Hex");  // the mode in force: nothing changes
    EXPECT_EQ(FieldText("findtext"), "41 42");
    EXPECT_EQ(FieldText("replacetext"), "43");
    chooseMode("String");
    EXPECT_EQ(FieldText("findtext"), "");
    EXPECT_EQ(FieldText("replacetext"), "");
    TypeInto("findtext", "Gx-!");  // everything is accepted in string mode
    EXPECT_EQ(FieldText("findtext"), "Gx-!");
    chooseMode("String");  // the mode in force: nothing changes
    EXPECT_EQ(FieldText("findtext"), "Gx-!");
    chooseMode("Hex");
    EXPECT_EQ(FieldText("findtext"), "41 42");
    EXPECT_EQ(FieldText("replacetext"), "43");
    // The second visit to string mode shows that its text was stored on leaving, just as the hex
    // texts were.
    chooseMode("String");
    EXPECT_EQ(FieldText("findtext"), "Gx-!");
}

TEST_F(FindPanelTest, CommandsAndTheirFields) {
    Press("findB");
    Press("repallB");
    EXPECT_EQ(Sent(), (Lines{"cmda find=\"\" stringmode=false replace=\"\""}))
        << "Find with an empty field sends nothing; Replace All is sent anyway";

    TypeInto("findtext", "41");
    TypeInto("replacetext", "42 43");
    editor->ClickView(panel, "wrapcheck");
    Press("findB");
    // Posted rather than clicked: no kEnableReplace has been sent, so the Replace buttons are
    // still off and a click would do nothing.
    editor->driver.WithLocked(panel, [&] { panel->PostMessage(kPanelReplaceFind); });
    editor->driver.WithLocked(panel, [&] { panel->PostMessage(kPanelReplace); });
    Press("repallB");
    editor->driver.WithLocked(panel, [&] { panel->PostMessage(kPanelFindAlt); });
    // The field order counts too, as Describe keeps it. Replace carries no search text, and
    // Replace All carries no wrap although the box is ticked.
    EXPECT_EQ(Sent(), (Lines{
                          "cmdf find=\"41\" stringmode=false wrap=true",
                          "cmdb find=\"41\" stringmode=false wrap=true replace=\"42 43\"",
                          "cmdr replace=\"42 43\" stringmode=false",
                          "cmda find=\"41\" stringmode=false replace=\"42 43\"",
                          "cmdf find=\"41\" stringmode=false wrap=true",
                      }));
    // The box's own message changes nothing.
    editor->ClickView(panel, "wrapcheck");
    // The click has turned wrapping off, which shows only in the next command. This call also
    // empties the probe, so the line below sees just what Enter sent.
    EXPECT_TRUE(Sent().empty());
    editor->driver.Key(panel, B_ENTER);  // Enter presses Find
    EXPECT_EQ(Sent(), (Lines{"cmdf find=\"41\" stringmode=false wrap=false"}));
}

TEST_F(FindPanelTest, ReplaceButtonsFollowTheDataPane) {
    // The test plays the data pane's part by posting its notice. Replace All stays on throughout.
    editor->driver.WithLocked(panel, [&] { panel->PostMessage(kEnableReplace); });
    editor->driver.WaitForIdle();
    EXPECT_TRUE(Enabled("replaceB"));
    EXPECT_TRUE(Enabled("repfindB"));
    EXPECT_TRUE(Enabled("repallB"));
    editor->driver.WithLocked(panel, [&] { panel->PostMessage(kDisableReplace); });
    editor->driver.WaitForIdle();
    EXPECT_FALSE(Enabled("replaceB"));
    EXPECT_FALSE(Enabled("repfindB"));
    EXPECT_TRUE(Enabled("repallB"));
}

TEST_F(FindPanelTest, CloseBoxHidesAndKeepsEverything) {
    editor->driver.WithLocked(panel, [&] { panel->PostMessage(kPanelStringMode); });
    // These letters are hex digits as well, so the text alone would not prove the mode; it is
    // checked separately below.
    TypeInto("findtext", "abc");
    editor->ClickView(panel, "wrapcheck");
    editor->driver.Close(panel);
    // The pointer is still good after closing because the panel is hidden, not destroyed.
    EXPECT_TRUE(editor->Read(panel, [&] { return panel->IsHidden(); }));
    editor->Command(doc, 'F');
    EXPECT_FALSE(editor->Read(panel, [&] { return panel->IsHidden(); }));
    EXPECT_EQ(FieldText("findtext"), "abc");
    EXPECT_TRUE(editor->Read(panel, [&] { return panel->IsStringMode(); }));
    EXPECT_EQ(editor->Read(panel, [&] { return static_cast<BCheckBox*>(panel->FindView("wrapcheck"))->Value(); }), 1);
}

// Through the menus and the application to the document window and back.
TEST(FindPanelRoad, FindAndReplaceInTheActiveDocument) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", apptest::Bytes({0x41, 0x00, 0x41, 0x00, 0x41}))});
    HEWindow* w = editor.Document("doc.bin");
    // Gives start and end, the end being exclusive, so (0, 1) is the first byte. The pair (-1, -1)
    // means no selection and cannot be mistaken for a position.
    auto selection = [&] {
        return editor.Read(w, [&] {
            PaneState s = Editor::Pane(w)->state;
            return s.hasSelection ? std::make_pair(s.selectionStart, s.selectionEnd)
                                  : std::make_pair(int64(-1), int64(-1));
        });
    };

    // Find Next before the panel was ever filled in sends nothing.
    editor.Command(w, 'G');
    EXPECT_EQ(selection(), std::make_pair(int64(-1), int64(-1)));

    editor.Command(w, 'F');
    auto* panel = dynamic_cast<FindPanel*>(editor.driver.FindWindow("Find"));
    editor.driver.Type(panel, "41");
    editor.driver.Key(panel, B_ENTER);
    EXPECT_EQ(selection(), std::make_pair(int64(0), int64(1)));
    EXPECT_EQ(editor.driver.ActiveWindow(), w) << "a panel command brings its document forward";
    EXPECT_TRUE(editor.Read(panel, [&] { return static_cast<BButton*>(panel->FindView("replaceB"))->IsEnabled(); }));

    editor.Command(w, 'G');  // Find Next
    // The search goes on past the selected byte 0, skips the 0x00 and finds the 0x41 at 2.
    EXPECT_EQ(selection(), std::make_pair(int64(2), int64(3)));
    editor.ClickView(panel, "replacetext");
    editor.driver.Type(panel, "4242");
    editor.Command(w, '=');  // Replace
    // The one selected byte became two, so the document grew from 5 to 6 bytes and the last 0x41
    // moved from 4 to 5.
    EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0x41, 0x00, 0x42, 0x42, 0x00, 0x41}));
    EXPECT_FALSE(editor.Read(panel, [&] { return static_cast<BButton*>(panel->FindView("replaceB"))->IsEnabled(); }));

    editor.ClickView(panel, "repallB");
    // The matches at 0 and 5 are both replaced, so Replace All also reaches what lies before the
    // last replacement. Two bytes for one, twice, makes 8.
    EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0x42, 0x42, 0x00, 0x42, 0x42, 0x00, 0x42, 0x42}));
}

// Closing a panel, by Escape wherever its focus is or by its close box, hides
// it and hands the keyboard back to the document it serves: the one active
// last, not merely some window.
TEST(FindPanelRoad, ClosingAPanelGivesTheKeyboardBackToItsDocument) {
    ScratchDir dir;
    Editor editor({dir.Write("a.bin", apptest::Bytes({0x41})), dir.Write("b.bin", apptest::Bytes({0x42}))});
    HEWindow* docs[] = {editor.Document("a.bin"), editor.Document("b.bin")};
    const struct {
        const char* title;
        std::string item;
        bool escape;
    } cases[] = {
        {"Find", std::string("Find/Find") + apptest::kEllipsis, true},
        {"Find", std::string("Find/Find") + apptest::kEllipsis, false},
        {"Goto", std::string("Find/Go To") + apptest::kEllipsis, true},
        {"Goto", std::string("Find/Go To") + apptest::kEllipsis, false},
    };
    for (const auto& c : cases) {
        // Going through both documents in each case shows that the panel follows the last
        // activation; a fixed choice of window would fail for one of them.
        for (HEWindow* doc : docs) {
            SCOPED_TRACE(std::string(c.title) + (c.escape ? " by Escape from " : " by its close box from ") +
                         doc->Title());
            editor.driver.Activate(doc);
            editor.Choose(doc, c.item);
            BWindow* panel = editor.driver.FindWindow(c.title);
            ASSERT_NE(panel, nullptr);
            // Without this, the final check could pass just because the document had never lost
            // the keyboard.
            ASSERT_EQ(editor.driver.ActiveWindow(), panel);
            if (c.escape)
                editor.driver.Key(panel, B_ESCAPE);
            else
                editor.driver.Close(panel);
            EXPECT_TRUE(editor.Read(panel, [&] { return panel->IsHidden(); }));
            EXPECT_EQ(editor.driver.ActiveWindow(), doc);
        }
    }
}

// Replace's shortcut is the character "=" on every layout: Shift+0 on a
// German keyboard, while Shift+= on an American one is "+" and no shortcut.
TEST(FindPanelRoad, ReplaceByTheCharacterTheLayoutMakes) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", apptest::Bytes({0x41, 0x00, 0x41}))});
    HEWindow* w = editor.Document("doc.bin");
    editor.Command(w, 'F');
    auto* panel = dynamic_cast<FindPanel*>(editor.driver.FindWindow("Find"));
    editor.driver.Type(panel, "41");
    editor.driver.Key(panel, B_ENTER);
    editor.ClickView(panel, "replacetext");
    editor.driver.Type(panel, "42");

    // Tried first because it must leave the selection alone: the chord below needs the 0x41 at 0
    // still selected to replace it.
    editor.driver.LayoutChord(w, "=", "+", B_COMMAND_KEY | B_SHIFT_KEY);  // American Ctrl++
    EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0x41, 0x00, 0x41}));
    editor.driver.LayoutChord(w, "0", "=", B_COMMAND_KEY | B_SHIFT_KEY);  // German Ctrl+=
    EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0x42, 0x00, 0x41}));
}

// Find after the window activated last has closed, while another document
// is open: the front-most document window (the list's first) searches.
TEST(FindPanelRoad, CommandAfterTheTargetClosedGoesToTheFrontDocument) {
    ScratchDir dir;
    // "A" is 0x41, so a and c each hold one match and b none; the selection then tells which
    // window searched.
    Editor editor({dir.Write("a.bin", "xA"), dir.Write("b.bin", "B"), dir.Write("c.bin", "yA")});
    HEWindow* a = editor.Document("a.bin");
    HEWindow* b = editor.Document("b.bin");
    HEWindow* c = editor.Document("c.bin");
    // Activated in this order, the windows stand b, a, c from front to back, so closing b leaves a
    // in front although c was opened last.
    editor.driver.Activate(c);
    editor.driver.Activate(a);
    editor.driver.Activate(b);
    editor.Command(b, 'F');
    auto* panel = dynamic_cast<FindPanel*>(editor.driver.FindWindow("Find"));
    editor.driver.Type(panel, "41");
    editor.driver.Close(b);
    // Only beeps caused by the Enter below are to count.
    editor.driver.ResetBeepCount();
    editor.driver.Key(panel, B_ENTER);
    EXPECT_EQ(editor.driver.BeepCount(), 0);
    auto selected = [&](HEWindow* w) { return editor.Read(w, [&] { return Editor::Pane(w)->state.hasSelection; }); };
    EXPECT_TRUE(selected(a)) << "a was activated after c";
    EXPECT_FALSE(selected(c));
    EXPECT_EQ(editor.driver.ActiveWindow(), a);
    // The next activation aims the panel again.
    editor.driver.Activate(c);
    // c had no selection until now, so finding one proves that this search went to c.
    editor.driver.Key(panel, B_ENTER);
    EXPECT_TRUE(selected(c));
}
