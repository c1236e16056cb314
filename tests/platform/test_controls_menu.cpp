// Menus: the bar and its pop-up windows, choosing by mouse and keyboard,
// shortcuts after MenusBeginning, radio marks, disabled items, long lists.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include "ControlsFixture.h"

namespace {

// Builds a menu bar with two titles, puts it in a recording window and works it with simulated
// mouse and key events, checking which menu windows are open, which items are marked and which
// message arrives where. make_bar supplies the same menus to the structure test, which needs no
// window, and to MenuScene, which adds a content view and a hook run before menus are used.
// Positions come from Title for the bar and ItemIn for an open menu. Title takes the window's
// lock, so tests ask it before opening a menu.
constexpr uint32 kFontBase = 0x666E7400;
// Below 256, so kFontBase + i changes only the low byte, which starts at zero: the codes run from
// kFontBase to kFontBase + 199 with no clash.
constexpr int kFamilies = 200;

// Counts presses, to show that a click which closes a menu goes no further,
// and keeps the commands aimed at it.
class PressView : public BView {
public:
    PressView(BRect frame) : BView(frame, "content", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
    // Runs on the window's thread, so tests read the counters under the window's lock.
    void MouseDown(BPoint) override { ++presses; }
    void MouseUp(BPoint) override { ++releases; }
    void MessageReceived(BMessage* message) override {
        // The first character of a four-letter code sits in the top byte. 'newd' begins with 'n'
        // and is recorded here; codes beginning with '_' go on to BView, which would otherwise
        // miss its own messages.
        if ((message->what >> 24) != '_')
            commands.push_back(message->what);
        else
            BView::MessageReceived(message);
    }
    int presses = 0, releases = 0;
    std::vector<uint32> commands;
};

// Returns a bar the caller must own: the structure test holds it in a unique_ptr, the scene hands
// it to its window. Tests rely on the order of items, with File at index 0 and Display at 1, and
// inside Display the Separator menu at 0 and String Font at 1.
BMenuBar* make_bar() {
    // The height of 100 is only a request; in a window the bar ends up 19 high, as a test below
    // checks.
    auto* bar = new BMenuBar(BRect(0, 0, 100, 100), "menubar");
    auto* file = new BMenu("File");
    file->AddItem(new BMenuItem("New", new BMessage('newd'), 'N'));
    file->AddItem(new BMenuItem("Save", new BMessage('save'), 'S'));
    // Shares the letter S with "Save", so only the Shift modifier tells the two shortcuts apart.
    // The three escaped bytes are one UTF-8 character, the ellipsis.
    file->AddItem(new BMenuItem("Save As\xE2\x80\xA6", new BMessage('svas'), 'S', B_SHIFT_KEY));
    file->AddSeparatorItem();
    file->AddItem(new BMenuItem("Quit", new BMessage('quit'), 'Q'));
    bar->AddItem(file);

    auto* display = new BMenu("Display");
    auto* separator = new BMenu("Separator");
    separator->AddItem(new BMenuItem("8 Bit", new BMessage('sp8 ')));
    auto* sixteen = new BMenuItem("16 Bit", new BMessage('sp16'));
    // Marked before radio mode is turned on; the mark must survive the switch, since the structure
    // test expects "16 Bit" as the marked item.
    sixteen->SetMarked(true);
    separator->AddItem(sixteen);
    separator->AddItem(new BMenuItem("32 Bit", new BMessage('sp32')));
    separator->SetRadioMode(true);
    display->AddItem(separator);
    auto* fonts = new BMenu("String Font");
    for (int i = 0; i < kFamilies; ++i)
        fonts->AddItem(new BMenuItem(("Family " + std::to_string(i)).c_str(), new BMessage(kFontBase + i)));
    fonts->SetRadioMode(true);
    display->AddItem(fonts);
    display->AddItem(new BMenuItem("UTF-8 Correction", new BMessage('utfm')));
    bar->AddItem(display);
    return bar;
}

// Built before the scene, whose constructor already runs the window's set-up.
struct MenuParts {
    BMenuBar* bar = nullptr;
    PressView* content = nullptr;
    // Atomic because the test's thread sets it while the window's thread reads it in the hook,
    // with no lock shared between them.
    std::atomic<bool> disableNew{false};
};

// MenuParts comes first among the bases so that its initializers have run before Scene's
// constructor calls the lambda; the other way round they would reset bar and content to null.
struct MenuScene : MenuParts, Scene {
    MenuScene()
        : Scene([this] {
              auto* w = new RecordingWindow(BRect(100, 100, 499, 399), "menus");
              bar = make_bar();
              w->AddChild(bar);
              // FindItem searches submenus too, so the item inside File is reached from the bar.
              bar->FindItem('save')->SetEnabled(false);
              content = new PressView(BRect(0, 40, 399, 299));
              w->AddChild(content);
              // Sets New afresh each time menus begin, so a test that wants it disabled must set
              // disableNew; a direct SetEnabled would be undone here.
              w->onMenusBeginning = [this] { bar->FindItem('newd')->SetEnabled(!disableNew); };
              return w;
          }) {}

    // The cast needs no check, since the lambda above makes no other kind of window.
    RecordingWindow* Window() { return static_cast<RecordingWindow*>(window); }

    // The centre of the bar's title at index, in window coordinates. Asked
    // with no menu open: tracking a menu, the window's thread holds its lock.
    BPoint Title(int32 index) {
        BRect r;
        // The frame is in the bar's coordinates. They serve as window coordinates only because the
        // bar's top left corner is at (0, 0).
        Locked([&] { r = bar->ItemAt(index)->Frame(); });
        return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // Gives the first visible menu window in the driver's list, or null when none is open. Tests
    // count on that being the one opened last: with a submenu showing, this is the submenu.
    BWindow* FrontMenu() {
        for (const platform::WindowInfo& info : driver.Windows())
            if (info.isMenu && !info.hidden) return info.window;
        return nullptr;
    }

    // The centre of a labelled item of the menu shown in menuWindow, in
    // that window's coordinates.
    BPoint ItemIn(BWindow* menuWindow, const char* label) {
        // Left at its default if the window holds no menu or the label is not found, so a misspelt
        // label gives a meaningless point, not an error.
        BRect r;
        driver.WithLocked(menuWindow, [&] {
            // The menu is the first child of its window.
            auto* menu = dynamic_cast<BMenu*>(menuWindow->ChildAt(0));
            if (menu && menu->FindItem(label)) r = menu->FindItem(label)->Frame();
        });
        return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // In screen coordinates, and a default rectangle once the window is gone from the driver's
    // list.
    BRect FrameOf(BWindow* w) {
        for (const platform::WindowInfo& info : driver.Windows())
            if (info.window == w) return info.frame;
        return BRect();
    }

    int MenusBeginningCount() { return Window()->menusBeginning; }
};

TEST(MenuStructure, ItemsSubmenusMarksAndShortcutLabels) {
    std::unique_ptr<BMenuBar> bar(make_bar());
    EXPECT_EQ(bar->CountItems(), 2);
    BMenu* display = bar->SubmenuAt(1);
    ASSERT_NE(display, nullptr);
    EXPECT_STREQ(display->Name(), "Display");
    // Found through submenus, by code and by label.
    ASSERT_NE(bar->FindItem('sp32'), nullptr);
    EXPECT_STREQ(bar->FindItem('sp32')->Label(), "32 Bit");
    EXPECT_EQ(bar->FindItem("UTF-8 Correction")->Command(), uint32('utfm'));
    // Menu() names the menu that directly holds the item, here String Font, not the bar the search
    // began from.
    EXPECT_EQ(bar->FindItem(kFontBase + 7)->Menu(), display->SubmenuAt(1));
    EXPECT_EQ(bar->FindItem('none'), nullptr);
    EXPECT_STREQ(display->SubmenuAt(0)->FindMarked()->Label(), "16 Bit");

    // Radio mode: marking one item unmarks the others.
    BMenu* separator = display->SubmenuAt(0);
    separator->ItemAt(0)->SetMarked(true);
    EXPECT_TRUE(separator->ItemAt(0)->IsMarked());
    EXPECT_FALSE(separator->ItemAt(1)->IsMarked());
    // Outside radio mode marks are independent.
    BMenuItem* utf = bar->FindItem('utfm');
    utf->SetMarked(true);
    EXPECT_TRUE(utf->IsMarked());

    struct Row {
        char key;
        uint32 modifiers;
        const char* text;
    } rows[] = {{'S', 0, "Ctrl+S"}, {'s', B_SHIFT_KEY, "Ctrl+Shift+S"}, {'=', 0, "Ctrl+="}, {0, 0, ""}};
    for (const Row& row : rows) {
        // The command key is implied and shown as Ctrl, other modifiers follow it, and the letter
        // is shown in upper case: 's' with Shift gives "Ctrl+Shift+S". A key of 0 means no
        // shortcut and gives an empty text.
        BMenuItem item("x", nullptr, row.key, row.modifiers);
        EXPECT_EQ(item.ShortcutText(), row.text) << "key " << int(row.key);
    }
}

TEST(Menus, BarIsTheMenuBarHeightAndAMenuOpensBelowItsTitle) {
    MenuScene scene;
    float height = 0;
    scene.Locked([&] { height = scene.bar->Bounds().Height(); });
    // Height is bottom minus top, so 19 stands for 20 rows of pixels, 0 to 19.
    EXPECT_EQ(height, 19);

    scene.driver.Click(scene.window, scene.Title(0));
    EXPECT_EQ(count_menu_windows(scene.driver), 1);
    EXPECT_EQ(scene.MenusBeginningCount(), 1);
    const BRect menu = scene.FrameOf(scene.FrontMenu());
    const BRect window = scene.window->Frame();
    // The first row under the bar: with the window at 100 and the bar covering 100 to 119, the
    // menu starts at 120.
    EXPECT_EQ(menu.top, window.top + 20);
    EXPECT_EQ(menu.left, window.left);

    // Keys are sent to the main window even while a menu window is open.
    scene.driver.Key(scene.window, B_ESCAPE);
    EXPECT_EQ(count_menu_windows(scene.driver), 0);
    EXPECT_TRUE(received(scene).empty());
}

TEST(Menus, ChoosingByPathInvokesOnlyEnabledItemsAndMarksRadioItems) {
    MenuScene scene;
    struct Row {
        const char* path;
        bool chosen;
        uint32 code;
    } rows[] = {
        {"File/New", true, 'newd'},
        {"File/Save", false, 0},  // disabled
        {"File/Nothing", false, 0},
        {"Edit/Undo", false, 0},
        {"Display/Separator/8 Bit", true, 'sp8 '},
        {"Display/String Font/Family 199", true, kFontBase + 199},
        {"Display/UTF-8 Correction", true, 'utfm'},
    };
    size_t seen = 0;
    for (const Row& row : rows) {
        // The result is false alike for a disabled item, an unknown item and an unknown title.
        EXPECT_EQ(scene.driver.ChooseMenuItem(scene.window, row.path), row.chosen) << row.path;
        // A failed choice must close whatever it opened on the way, or the next row would start
        // with a menu showing.
        EXPECT_EQ(count_menu_windows(scene.driver), 0) << row.path;
        std::vector<uint32> codes = received(scene);
        if (row.chosen) {
            // Must stop the test on failure, because back() on an empty vector is undefined.
            ASSERT_EQ(codes.size(), seen + 1) << row.path;
            EXPECT_EQ(code_text(codes.back()), code_text(row.code)) << row.path;
        } else {
            EXPECT_EQ(codes.size(), seen) << row.path;
        }
        // Codes pile up over the rows, so each row is judged by growth: one more when chosen, none
        // otherwise.
        seen = codes.size();
    }
    scene.Locked([&] {
        EXPECT_TRUE(scene.bar->FindItem('sp8 ')->IsMarked());
        EXPECT_FALSE(scene.bar->FindItem('sp16')->IsMarked());
        EXPECT_TRUE(scene.bar->FindItem(kFontBase + 199)->IsMarked());
        // The invoked message says where it came from.
        const BMessage& last = scene.Window()->messages.back();
        void* source = nullptr;
        EXPECT_EQ(last.FindPointer("source", &source), B_OK);
        // Holds because 'utfm' belongs to the last row; a chosen row added after it would change
        // the source expected here.
        EXPECT_EQ(source, scene.bar->FindItem('utfm'));
        EXPECT_TRUE(last.HasData("when"));
    });
}

TEST(Menus, ShortcutsInvokeEnabledItemsAfterMenusBeginning) {
    MenuScene scene;
    struct Row {
        uint32 key;
        uint32 modifiers;
        uint32 code;  // 0: nothing happens
    } rows[] = {
        {'n', 0, 'newd'},
        {'N', 0, 'newd'},  // letters compare without case
        {'s', B_SHIFT_KEY, 'svas'},
        {'s', 0, 0},            // "Save" is disabled
        {'q', B_SHIFT_KEY, 0},  // extra modifiers must match
        {'z', 0, 0},
    };
    // Taken as a starting point, so the loop depends only on the rise: one for each key press.
    int beginnings = scene.MenusBeginningCount();
    for (const Row& row : rows) {
        const size_t before = received(scene).size();
        // The rows list only the extra modifiers; the command key is added to each.
        scene.driver.Key(scene.window, row.key, B_COMMAND_KEY | row.modifiers);
        std::vector<uint32> codes = received(scene);
        // The count rises even for 'z', which matches no item, because the hook has to run before
        // anyone knows whether there is a match.
        EXPECT_EQ(scene.MenusBeginningCount(), ++beginnings) << char(row.key);
        if (row.code) {
            ASSERT_EQ(codes.size(), before + 1) << char(row.key);
            EXPECT_EQ(code_text(codes.back()), code_text(row.code));
        } else {
            EXPECT_EQ(codes.size(), before) << char(row.key);
        }
    }
    // The hook runs before the shortcut is looked up: disabled there, it does nothing.
    scene.disableNew = true;
    const size_t before = received(scene).size();
    scene.driver.Key(scene.window, 'n', B_COMMAND_KEY);
    // The first row of the table sent 'newd' for this same key, so only the hook's change can
    // account for the silence.
    EXPECT_EQ(received(scene).size(), before);
}

TEST(Menus, ItemsGoToTheTargetTheyWereGiven) {
    MenuScene scene;
    // Covers the items of File alone; Display keeps its default.
    scene.Locked([&] { scene.bar->SubmenuAt(0)->SetTargetForItems(scene.content); });
    EXPECT_TRUE(scene.driver.ChooseMenuItem(scene.window, "File/New"));
    // A shortcut must follow the item's target just as a choice by mouse does.
    scene.driver.Key(scene.window, 'q', B_COMMAND_KEY);
    EXPECT_TRUE(scene.driver.ChooseMenuItem(scene.window, "Display/UTF-8 Correction"));
    scene.Locked([&] { EXPECT_EQ(scene.content->commands, (std::vector<uint32>{'newd', 'quit'})); });
    EXPECT_EQ(received(scene), std::vector<uint32>{'utfm'});  // untargeted: the window
}

TEST(Menus, ArrowKeysSkipDisabledItemsAndEnterChooses) {
    MenuScene scene;
    const BPoint file = scene.Title(0);
    // Fetched here, while no menu is open, for the position check further down.
    BRect display;
    scene.Locked([&] { display = scene.bar->ItemAt(1)->Frame(); });
    scene.driver.Click(scene.window, file);
    scene.driver.Key(scene.window, B_DOWN_ARROW);  // "New"
    scene.driver.Key(scene.window, B_DOWN_ARROW);  // past the disabled "Save"
    scene.driver.Key(scene.window, B_ENTER);
    EXPECT_EQ(count_menu_windows(scene.driver), 0);
    std::vector<uint32> codes = received(scene);
    ASSERT_EQ(codes.size(), 1u);
    // Save As is the third item: the second Down went from New over the disabled Save.
    EXPECT_EQ(code_text(codes[0]), "svas");

    // Right moves to the next title; Right again on a submenu item opens it.
    scene.driver.Click(scene.window, file);
    scene.driver.Key(scene.window, B_RIGHT_ARROW);
    // Still one window: Display's menu replaces File's and is not added to it.
    EXPECT_EQ(count_menu_windows(scene.driver), 1);
    // The title's left edge is relative to the window, so the window's own left is added to
    // compare with a screen position.
    EXPECT_EQ(scene.FrameOf(scene.FrontMenu()).left, scene.window->Frame().left + display.left);
    scene.driver.Key(scene.window, B_RIGHT_ARROW);  // "Separator" is highlighted: open it
    EXPECT_EQ(count_menu_windows(scene.driver), 2);
    // Left closes only the submenu, and its parent stays open.
    scene.driver.Key(scene.window, B_LEFT_ARROW);
    EXPECT_EQ(count_menu_windows(scene.driver), 1);
    scene.driver.Key(scene.window, B_ESCAPE);
    EXPECT_EQ(count_menu_windows(scene.driver), 0);
    EXPECT_EQ(received(scene).size(), 1u);
}

TEST(Menus, PressDragAcrossTitlesAndIntoASubmenuThenRelease) {
    MenuScene scene;
    // With the button held the display sends the motion to the window that
    // took the press, in its coordinates, wherever the pointer goes.
    const BRect window = scene.window->Frame();
    // Goes from the menu's coordinates to the screen and back to the main window's. With the
    // window at (100, 100) and a menu at (100, 120), the point (5, 10) becomes (5 + 100 - 100, 10
    // + 120 - 100) = (5, 30).
    auto to_window = [&](BWindow* menu, BPoint p) {
        const BRect f = scene.FrameOf(menu);
        return BPoint(p.x + f.left - window.left, p.y + f.top - window.top);
    };
    const BPoint file = scene.Title(0), display = scene.Title(1);
    scene.driver.MouseDown(scene.window, file);
    // Moving to another title with the button down swaps the menus, so one window is open, not
    // two.
    scene.driver.MouseMove(scene.window, display, B_PRIMARY_MOUSE_BUTTON);
    ASSERT_EQ(count_menu_windows(scene.driver), 1);
    BWindow* displayMenu = scene.FrontMenu();
    // Guards the moves below: a label that was not found would give no usable point.
    EXPECT_NE(scene.ItemIn(displayMenu, "Separator").y, 0);

    // Resting on a submenu's item is enough to open it; no release is needed.
    scene.driver.MouseMove(scene.window, to_window(displayMenu, scene.ItemIn(displayMenu, "Separator")),
                           B_PRIMARY_MOUSE_BUTTON);
    ASSERT_EQ(count_menu_windows(scene.driver), 2);
    // Asked again, because the submenu is now in front of Display's menu.
    BWindow* separator = scene.FrontMenu();
    scene.driver.MouseMove(scene.window, to_window(separator, scene.ItemIn(separator, "32 Bit")),
                           B_PRIMARY_MOUSE_BUTTON);
    scene.driver.MouseUp(scene.window, to_window(separator, scene.ItemIn(separator, "32 Bit")));
    EXPECT_EQ(count_menu_windows(scene.driver), 0);
    std::vector<uint32> codes = received(scene);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(code_text(codes[0]), "sp32");

    // Released on the title it was pressed on, the menu stays open.
    scene.driver.Click(scene.window, file);
    EXPECT_EQ(count_menu_windows(scene.driver), 1);
    // Clicking the open title again closes it.
    scene.driver.Click(scene.window, file);
    EXPECT_EQ(count_menu_windows(scene.driver), 0);
    // Opening and closing by the title sends nothing, so the count is still that of the drag.
    EXPECT_EQ(received(scene).size(), 1u);
}

TEST(Menus, AClickOutsideClosesTheMenusAndGoesNoFurther) {
    MenuScene scene;
    scene.driver.Click(scene.window, scene.Title(0));
    ASSERT_EQ(count_menu_windows(scene.driver), 1);
    // A press that wanders before its release: all of it is dropped.
    scene.driver.MouseDown(scene.window, BPoint(300, 200));
    // Closed by the press itself, without waiting for the release.
    EXPECT_EQ(count_menu_windows(scene.driver), 0);
    scene.driver.MouseMove(scene.window, BPoint(310, 210), B_PRIMARY_MOUSE_BUTTON);
    scene.driver.MouseUp(scene.window, BPoint(310, 210));
    // Starts at -1 so that counts never filled in cannot pass for the expected zero.
    int presses = -1, releases = -1;
    scene.Locked([&] {
        presses = scene.content->presses;
        releases = scene.content->releases;
    });
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(received(scene).empty());

    // The dropping ends with that release: the next click is an ordinary one and reaches the view.
    scene.driver.Click(scene.window, BPoint(300, 200));
    scene.Locked([&] { presses = scene.content->presses; });
    EXPECT_EQ(presses, 1);
}

TEST(Menus, DisabledItemsAreGreyAndNeverHighlighted) {
    MenuScene scene;
    scene.driver.Click(scene.window, scene.Title(0));
    BWindow* file = scene.FrontMenu();
    ASSERT_NE(file, nullptr);
    const BPoint save = scene.ItemIn(file, "Save");
    const BPoint fresh = scene.ItemIn(file, "New");
    const BRect frame = scene.FrameOf(file);
    // A point of each item's background, right of any text.
    const BPoint saveBack(frame.Width() - 4, save.y);
    const BPoint newBack(frame.Width() - 4, fresh.y);
    const rgb_color selection{168, 192, 232, 255};

    // With no button held, the motion goes to the menu window itself in its own coordinates,
    // unlike the drag test, which goes through the main window.
    scene.driver.MouseMove(file, save);
    EXPECT_FALSE(same_rgb(scene.driver.PixelColor(file, saveBack), selection));
    scene.driver.MouseMove(file, fresh);
    EXPECT_TRUE(same_rgb(scene.driver.PixelColor(file, newBack), selection))
        << rgb_text(scene.driver.PixelColor(file, newBack));
    // Checked again after the highlight moved to New, so that it is not on two items at once.
    EXPECT_FALSE(same_rgb(scene.driver.PixelColor(file, saveBack), selection));
    // Releasing over the disabled item chooses nothing; the menu stays.
    scene.driver.Click(file, save);
    EXPECT_EQ(count_menu_windows(scene.driver), 1);
    scene.driver.Key(scene.window, B_ESCAPE);
    EXPECT_TRUE(received(scene).empty());
}

TEST(Menus, ALongListWrapsIntoColumnsThatFitOnTheScreen) {
    MenuScene scene;
    scene.driver.Click(scene.window, scene.Title(1));
    BWindow* display = scene.FrontMenu();
    scene.driver.MouseMove(display, scene.ItemIn(display, "String Font"));
    ASSERT_EQ(count_menu_windows(scene.driver), 2);
    BWindow* fonts = scene.FrontMenu();
    const BRect frame = scene.FrameOf(fonts);
    EXPECT_GE(frame.top, 0);
    // These limits are the last row and column of a screen of 1280 x 1024. In one column, 200
    // items would overrun it even at 6 pixels each, which makes 1200.
    EXPECT_LE(frame.bottom, 1023);
    EXPECT_LE(frame.right, 1279);
    // The first and the last family are both on the screen, side by side.
    const BPoint first = scene.ItemIn(fonts, "Family 0");
    const BPoint last = scene.ItemIn(fonts, "Family 199");
    // Further right means a later column; a single column would give both the same x.
    EXPECT_GT(last.x, first.x);
    scene.driver.Click(fonts, last);
    std::vector<uint32> codes = received(scene);
    ASSERT_EQ(codes.size(), 1u);
    // The last item must also be clickable where it is shown, so the columns count for finding
    // items as well as for drawing.
    EXPECT_EQ(codes[0], kFontBase + 199);
}

TEST(MenuField, ThePopUpMarksTheChosenItem) {
    BMenuField* field = nullptr;
    // Capturing by reference works because Scene's constructor runs the lambda, so field is set
    // before the next statement uses it.
    Scene scene([&] {
        auto* w = new RecordingWindow(BRect(100, 100, 399, 199), "field");
        auto* menu = new BPopUpMenu("Hex");
        menu->AddItem(new BMenuItem("Hex", new BMessage('fihx')));
        menu->AddItem(new BMenuItem("String", new BMessage('fist')));
        field = new BMenuField(BRect(10, 10, 200, 20), "modemenu", "Mode:", menu);
        // Parts the label from the pop-up's box: the x of 60 used below is right of 51 and so
        // falls in the box.
        field->SetDivider(51);
        w->AddChild(field);
        return w;
    });
    BPoint box;
    scene.Locked([&] {
        EXPECT_TRUE(field->Menu()->IsRadioMode());
        // Being named "Hex" does not mark the item of that label; nothing is marked until a choice
        // is made.
        EXPECT_EQ(field->Menu()->FindMarked(), nullptr);
        EXPECT_GE(field->Bounds().Height(), 15);  // grown to hold a line of text
        // From the field's coordinates to the window's: the field starts at x 10, so 60 becomes
        // 70.
        box = field->ConvertToParent(BPoint(60, field->Bounds().Height() / 2));
    });
    // "Hex" comes second, so its round also shows the mark moving away from "String".
    for (const char* label : {"String", "Hex"}) {
        scene.driver.Click(scene.window, box);
        ASSERT_EQ(count_menu_windows(scene.driver), 1) << label;
        BWindow* popup = nullptr;
        for (const platform::WindowInfo& info : scene.driver.Windows())
            if (info.isMenu) popup = info.window;
        BPoint item;
        scene.driver.WithLocked(popup, [&] {
            BRect r = dynamic_cast<BMenu*>(popup->ChildAt(0))->FindItem(label)->Frame();
            item = BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        });
        scene.driver.Click(popup, item);
        EXPECT_EQ(count_menu_windows(scene.driver), 0);
        scene.Locked([&] {
            // Inside a lambda a failed ASSERT leaves only the lambda, which is enough to keep the
            // next line from using a null item.
            ASSERT_NE(field->Menu()->FindMarked(), nullptr);
            EXPECT_STREQ(field->Menu()->FindMarked()->Label(), label);
        });
    }
    std::vector<uint32> codes = received(scene);
    // One message for each choice, in the order chosen, received by the window since the items
    // have no target of their own.
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(code_text(codes[0]), "fist");
    EXPECT_EQ(code_text(codes[1]), "fihx");
}

}  // namespace
