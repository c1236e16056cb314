// The menu bar: items, codes, shortcuts and initial states; enabling as menus
// open; where the items are aimed.
#include <Font.h>
#include <Menu.h>

#include "EditorTestSupport.h"
#include "EditorDriver.h"
#include "FindPanel.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

// One expected menu item. menu and position are indexes into the bar and its submenu, with
// separators counted. modifiers is compared for Shift alone, and just for rows that have a
// shortcut.
struct ItemRow {
    int menu;
    int position;
    std::string label;  // empty for a separator
    uint32 code;
    char shortcut;
    uint32 modifiers;
    bool enabled;
};

// The ellipsis in UTF-8, spelled as bytes. As a std::string it can be added to a literal, which a
// second literal cannot.
const std::string E = "\xE2\x80\xA6";

}  // namespace

TEST(WindowMenus, ItemsCodesShortcutsAndInitialStates) {
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    // Display's first two positions have no row, since they are submenus and are checked further
    // down. Close and Quit carry the same code, so label, position and shortcut are what tell them
    // apart.
    const ItemRow rows[] = {
        {0, 0, "New", kNewDocument, 'N', 0, true},
        {0, 1, "Open" + E, kOpenFile, 'O', 0, true},
        {0, 2, "Close", B_QUIT_REQUESTED, 'W', 0, true},
        {0, 3, "Save", kSave, 'S', 0, false},
        {0, 4, "Save As" + E, kSaveAs, 'S', B_SHIFT_KEY, true},
        {0, 5, "Revert" + E, kRevert, 0, 0, true},
        {0, 6, "", 0, 0, 0, true},
        {0, 7, "About Tarnwicket", B_ABOUT_REQUESTED, 0, 0, true},
        {0, 8, "", 0, 0, 0, true},
        {0, 9, "Quit", B_QUIT_REQUESTED, 'Q', 0, true},
        {1, 0, "Can't Undo", kUndo, 'Z', 0, false},
        {1, 1, "", 0, 0, 0, true},
        {1, 2, "Cut", B_CUT, 'X', 0, true},
        {1, 3, "Copy", B_COPY, 'C', 0, true},
        {1, 4, "Paste", B_PASTE, 'V', 0, true},
        {1, 5, "Delete", kDeleteSelection, 0, 0, true},
        {1, 6, "", 0, 0, 0, true},
        {1, 7, "Select All", kSelectAll, 'A', 0, true},
        {2, 0, "Go To" + E, kShowGoto, 0, 0, true},
        {2, 1, "", 0, 0, 0, true},
        {2, 2, "Find" + E, kShowFind, 'F', 0, true},
        {2, 3, "Find Next", kFindNext, 'G', 0, true},
        {2, 4, "Replace", kReplace, '=', 0, true},
        {2, 5, "Replace & Find", kReplaceFind, 'L', 0, true},
        {3, 2, "UTF-8 Correction", kUtf8Correction, 0, 0, true},
    };
    // A failed ASSERT inside the lambda returns from the lambda only, which here is the whole rest
    // of the test.
    editor.driver.WithLocked(w, [&] {
        auto* bar = dynamic_cast<HEMenuBar*>(w->FindView("menubar"));
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->CountItems(), 4);
        const char* titles[] = {"File", "Edit", "Find", "Display"};
        for (int m = 0; m < 4; m++)
            EXPECT_STREQ(bar->ItemAt(m)->Label(), titles[m]);
        EXPECT_EQ(bar->SubmenuAt(0)->CountItems(), 10);
        EXPECT_EQ(bar->SubmenuAt(1)->CountItems(), 8);
        EXPECT_EQ(bar->SubmenuAt(2)->CountItems(), 6);
        EXPECT_EQ(bar->SubmenuAt(3)->CountItems(), 3);
        for (const ItemRow& row : rows) {
            BMenuItem* item = bar->SubmenuAt(row.menu)->ItemAt(row.position);
            ASSERT_NE(item, nullptr) << row.label;
            std::string where = std::to_string(row.menu) + "/" + std::to_string(row.position);
            // A separator is checked for being one and nothing else; the code, shortcut and
            // enabled values in its row go unused. With no label to print, where identifies it,
            // for example as 0/6.
            if (row.label.empty()) {
                EXPECT_TRUE(item->IsSeparator()) << where;
                continue;
            }
            uint32 modifiers = 0;
            EXPECT_EQ(item->Label(), row.label) << where;
            EXPECT_EQ(item->Command(), row.code) << row.label;
            EXPECT_EQ(item->Shortcut(&modifiers), row.shortcut) << row.label;
            if (row.shortcut != 0) {
                // Save and Save As share the letter S and differ in Shift alone. Masking leaves
                // out other bits that Shortcut may report, such as B_COMMAND_KEY.
                EXPECT_EQ(modifiers & B_SHIFT_KEY, row.modifiers) << row.label;
            }
            EXPECT_EQ(item->IsEnabled(), row.enabled) << row.label;
            EXPECT_FALSE(item->IsMarked()) << row.label;
        }

        BMenu* separator = bar->SubmenuAt(3)->SubmenuAt(0);
        ASSERT_NE(separator, nullptr);
        EXPECT_STREQ(separator->Superitem()->Label(), "Separator");
        EXPECT_TRUE(separator->IsRadioMode());
        const uint32 codes[] = {kSpacing8, kSpacing16, kSpacing32};
        const char* labels[] = {"8 Bit", "16 Bit", "32 Bit"};
        for (int i = 0; i < 3; i++) {
            EXPECT_STREQ(separator->ItemAt(i)->Label(), labels[i]);
            EXPECT_EQ(separator->ItemAt(i)->Command(), codes[i]);
            EXPECT_EQ(separator->ItemAt(i)->IsMarked(), i == 1);
            EXPECT_EQ(separator->ItemAt(i)->Shortcut(), 0);
        }

        BMenu* fonts = bar->SubmenuAt(3)->SubmenuAt(1);
        ASSERT_NE(fonts, nullptr);
        EXPECT_STREQ(fonts->Superitem()->Label(), "String Font");
        EXPECT_TRUE(fonts->IsRadioMode());
        EXPECT_EQ(fonts->FindMarked(), nullptr);
        // Every family that can draw text, in order; the others are left out.
        int32 item = 0;
        // i counts the system's families and item the menu's entries; they part at the first
        // family left out. If family 2 cannot draw text, family 3 stands at position 2 and still
        // has StringFontCode(3).
        for (int32 i = 0; i < count_font_families(); i++) {
            font_family family;
            uint32 flags = 0;
            get_font_family(i, &family, &flags);
            if (flags & B_NO_TEXT_GLYPHS) continue;
            ASSERT_LT(item, fonts->CountItems()) << family;
            EXPECT_STREQ(fonts->ItemAt(item)->Label(), family);
            // The code has one byte for the index, so families past 255 are listed but carry the
            // code 0.
            EXPECT_EQ(fonts->ItemAt(item)->Command(), i <= 255 ? StringFontCode(i) : 0u);
            item++;
        }
        EXPECT_EQ(item, fonts->CountItems());
    });
}

TEST(WindowMenus, EnablingFollowsModifiedSelectionAndTitle) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", std::string(40, '\x11'))});
    HEWindow* named = editor.Document("doc.bin");
    // Gives one digit per command, in the order of the list below. MenusBeginning is the hook the
    // system calls before a menu opens; calling it directly refreshes the enabled states without
    // opening one.
    auto states = [&](BWindow* w) {
        editor.driver.WithLocked(w, [&] { w->MenusBeginning(); });
        return editor.Read(w, [&] {
            std::string s;
            for (uint32 code : {uint32(kSave), uint32(kRevert), uint32(B_CUT), uint32(B_COPY), uint32(kDeleteSelection),
                                uint32(kReplace), uint32(kReplaceFind)})
                s += Editor::Item(w, code)->IsEnabled() ? '1' : '0';
            return s;
        });
    };
    // Save, Revert, Cut, Copy, Delete, Replace, Replace & Find.
    EXPECT_EQ(states(named), "0000000");
    // Selecting all turns on Cut, Copy and Delete but not the two Replace items. Deleting the
    // selection then modifies the document and leaves nothing selected, so Save and Revert come on
    // and those three go off.
    editor.Command(named, 'A');
    EXPECT_EQ(states(named), "0011100");
    editor.Choose(named, "Edit/Delete");
    EXPECT_EQ(states(named), "1100000");

    editor.Command(named, 'N');
    HEWindow* untitled = editor.Document("Untitled 1");
    editor.driver.Type(untitled, "5");
    EXPECT_EQ(states(untitled), "1000000") << "an untitled window cannot revert";
}

TEST(WindowMenus, ShortcutsReachTheirCommands) {
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    // A panel counts only while it is not hidden, so one that is listed but hidden does not pass
    // for an answer to the shortcut.
    auto panelShowing = [&] {
        for (const auto& info : editor.driver.Windows())
            if (info.isFilePanel && !info.hidden) return true;
        return false;
    };
    editor.Command(w, 'S', B_SHIFT_KEY);  // Save As…: the save panel
    EXPECT_TRUE(panelShowing());
    ASSERT_TRUE(editor.driver.CancelPanel());
    editor.driver.LayoutChord(w, "s", "S", B_COMMAND_KEY | B_SHIFT_KEY);  // the same from a keyboard
    EXPECT_TRUE(panelShowing()) << "a letter's case keeps Shift in the shortcut";
    ASSERT_TRUE(editor.driver.CancelPanel());
    editor.Command(w, 'S');  // Save: disabled while unmodified
    EXPECT_FALSE(panelShowing());
    editor.driver.Type(w, "1");
    editor.Command(w, 'S');  // an untitled document asks for a name
    EXPECT_TRUE(panelShowing());
    ASSERT_TRUE(editor.driver.CancelPanel());

    editor.Command(w, 'F');
    BWindow* find = editor.driver.FindWindow("Find");
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(editor.driver.ActiveWindow(), find);

    // Replace is off until a find has selected a match, so its shortcut does
    // nothing (the road with a match is a Find panel test).
    editor.driver.ResetBeepCount();
    editor.Command(w, '=');
    EXPECT_EQ(editor.driver.BeepCount(), 0);
    EXPECT_EQ(editor.driver.ActiveWindow(), find);
}

TEST(WindowMenus, CommandArrowsMoveTheCaret) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", std::string(40, 'z'))});
    HEWindow* w = editor.Document("doc.bin");
    auto pane = [&] {
        return editor.Read(w, [&] {
            PaneState s = Editor::Pane(w)->state;
            return std::make_tuple(s.hasSelection, s.selectionStart, s.selectionEnd, s.caretIndex);
        });
    };
    editor.driver.Key(w, B_DOWN_ARROW, B_COMMAND_KEY);
    // At the end of a 40-byte document the caret's index is 40, one past the last byte's index of
    // 39.
    EXPECT_EQ(pane(), std::make_tuple(false, 0, 0, 40));
    editor.driver.Key(w, B_UP_ARROW, B_COMMAND_KEY | B_SHIFT_KEY);
    EXPECT_EQ(pane(), std::make_tuple(true, 0, 40, 0));
    // Only the selection flag is checked here. That the caret went to 0 shows in the next step,
    // where Shift and Down select from 0 to 40 with the caret at the far end.
    editor.driver.Key(w, B_UP_ARROW, B_COMMAND_KEY);
    EXPECT_EQ(std::get<0>(pane()), false);
    editor.driver.Key(w, B_DOWN_ARROW, B_COMMAND_KEY | B_SHIFT_KEY);
    EXPECT_EQ(pane(), std::make_tuple(true, 0, 40, 40));
}
