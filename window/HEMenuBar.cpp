/*
 * Builds the whole menu tree in the constructor, giving each command item a message whose code
 * says what was chosen. Ownership runs down the tree: the bar owns its menus, a menu its items and
 * an item its message, so nothing is deleted here. No targets are set, and apart from the initial
 * marks and disabled items no state is kept.
 */
#include "HEMenuBar.h"

#include <AppDefs.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuItem.h>

#include "CommandCodes.h"

namespace {

// A shortcut of 0 means none. The Command key is implied, so modifiers holds only what comes on
// top: 'S' alone is Command-S, and with B_SHIFT_KEY it is Command-Shift-S.
BMenuItem* Item(const char* label, uint32 code, char shortcut = 0, uint32 modifiers = 0) {
    return new BMenuItem(label, new BMessage(code), shortcut, modifiers);
}

}  // namespace

HEMenuBar::HEMenuBar()
    : BMenuBar(BRect(0, 0, 100, 100), "menubar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true) {
    // The frame in the initializer above is only a start: the final true makes the bar resize
    // itself to fit.
    BMenu* file = new BMenu("File", B_ITEMS_IN_COLUMN);
    file->AddItem(Item("New", kNewDocument, 'N'));
    file->AddItem(Item("Open\xE2\x80\xA6", kOpenFile, 'O'));
    // Sends the same code as Quit below, so the two differ by the target each is given, not by the
    // message.
    file->AddItem(Item("Close", B_QUIT_REQUESTED, 'W'));
    BMenuItem* save = Item("Save", kSave, 'S');
    file->AddItem(save);
    save->SetEnabled(false);
    file->AddItem(Item("Save As\xE2\x80\xA6", kSaveAs, 'S', B_SHIFT_KEY));
    file->AddItem(Item("Revert\xE2\x80\xA6", kRevert));
    file->AddSeparatorItem();
    file->AddItem(Item("About Tarnwicket", B_ABOUT_REQUESTED));
    file->AddSeparatorItem();
    file->AddItem(Item("Quit", B_QUIT_REQUESTED, 'Q'));
    AddItem(file);

    BMenu* edit = new BMenu("Edit", B_ITEMS_IN_COLUMN);
    edit->AddItem(Item("Undo", kUndo, 'Z'));
    edit->AddSeparatorItem();
    edit->AddItem(Item("Cut", B_CUT, 'X'));
    edit->AddItem(Item("Copy", B_COPY, 'C'));
    edit->AddItem(Item("Paste", B_PASTE, 'V'));
    edit->AddItem(Item("Delete", kDeleteSelection));
    edit->AddSeparatorItem();
    edit->AddItem(Item("Select All", kSelectAll, 'A'));
    AddItem(edit);

    BMenu* find = new BMenu("Find", B_ITEMS_IN_COLUMN);
    find->AddItem(Item("Go To\xE2\x80\xA6", kShowGoto));
    find->AddSeparatorItem();
    find->AddItem(Item("Find\xE2\x80\xA6", kShowFind, 'F'));
    find->AddItem(Item("Find Next", kFindNext, 'G'));
    find->AddItem(Item("Replace", kReplace, '='));
    find->AddItem(Item("Replace & Find", kReplaceFind, 'L'));
    AddItem(find);

    BMenu* display = new BMenu("Display", B_ITEMS_IN_COLUMN);
    BMenu* separator = new BMenu("Separator", B_ITEMS_IN_COLUMN);
    separator->AddItem(Item("8 Bit", kSpacing8));
    BMenuItem* sixteen = Item("16 Bit", kSpacing16);
    sixteen->SetMarked(true);
    separator->AddItem(sixteen);
    separator->AddItem(Item("32 Bit", kSpacing32));
    // In radio mode marking one item unmarks its siblings, so one spacing is shown as chosen at a
    // time, 16 Bit to begin with.
    separator->SetRadioMode(true);
    display->AddItem(separator);

    // One item per installed family that can draw text (a symbol or dingbat
    // family would make the column unreadable); the code carries the index in
    // its low byte, so families past index 255 are listed but cannot be chosen.
    BMenu* fonts = new BMenu("String Font", B_ITEMS_IN_COLUMN);
    int32 families = count_font_families();
    for (int32 i = 0; i < families; i++) {
        font_family name;
        uint32 flags = 0;
        // A skipped family leaves a gap, so an item's position is not its family index: if family
        // 1 is skipped, family 2 sits at position 1 but still carries code StringFontCode(2). Find
        // a font's item by its code, not by its place.
        if (get_font_family(i, &name, &flags) != B_OK || (flags & B_NO_TEXT_GLYPHS) != 0) continue;
        // Index 256 would need a ninth bit, so from there on the item gets no message at all
        // rather than a code that means something else.
        BMenuItem* item = new BMenuItem(name, i <= 0xFF ? new BMessage(StringFontCode(i)) : nullptr);
        fonts->AddItem(item);
        if (i > 0xFF) item->SetEnabled(false);
    }
    // No family is marked here, unlike the spacing above.
    fonts->SetRadioMode(true);
    display->AddItem(fonts);

    display->AddItem(Item("UTF-8 Correction", kUtf8Correction));
    AddItem(display);
}
