/*
 * Builds the Find panel's controls once the view has a window, because the menu items take that
 * window as their target, and the focus and the default button are set through it. The panel finds
 * the controls by name, so the names must match on both sides. The text fields carry no message,
 * so typing reports nothing; the mode items, the check box and the buttons each carry a command
 * code.
 */
#include "FindPanelView.h"

#include <Button.h>
#include <CheckBox.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include "CommandCodes.h"

namespace {

constexpr uint32 kControlMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;

BTextControl* TextField(BRect frame, const char* name, const char* label) {
    auto* field = new BTextControl(frame, name, label, "", nullptr, kControlMode, kControlFlags);
    field->SetDivider(50);
    return field;
}

}  // namespace

FindPanelView::FindPanelView(BRect frame) : BView(frame, "topview", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(180, 230, 230);
}

void FindPanelView::AttachedToWindow() {
    BWindow* window = Window();

    // Radio mode marks the chosen item and the label follows the mark; until an item is marked,
    // the field shows the menu's own name, "Hex".
    auto* modes = new BPopUpMenu("Hex", true, true, B_ITEMS_IN_COLUMN);
    modes->AddItem(new BMenuItem("Hex", new BMessage(kPanelHexMode)));
    modes->AddItem(new BMenuItem("String", new BMessage(kPanelStringMode)));
    modes->SetTargetForItems(window);
    auto* modeField = new BMenuField(BRect(10, 10, 200, 20), "modemenu", "Mode:", modes, kControlMode, kControlFlags);
    modeField->SetDivider(51);
    AddChild(modeField);

    BTextControl* findText = TextField(BRect(10, 45, 260, 66), "findtext", "Find:");
    AddChild(findText);
    findText->SetFont(be_bold_font, B_FONT_ALL);
    // 255 bytes and a terminating NUL just fill the panel's 256-byte buffers for saved texts, so
    // raising this limit means enlarging those too.
    findText->TextView()->SetMaxBytes(255);
    findText->MakeFocus(true);

    BTextControl* replaceText = TextField(BRect(10, 80, 260, 111), "replacetext", "Replace:");
    AddChild(replaceText);
    replaceText->SetFont(be_bold_font, B_FONT_ALL);
    replaceText->TextView()->SetMaxBytes(255);

    AddChild(new BCheckBox(BRect(63, 115, 200, 130), "wrapcheck", "Wrap-around search", new BMessage(kPanelWrapToggled),
                           kControlMode, kControlFlags));

    auto* findButton =
        new BButton(BRect(275, 10, 361, 40), "findB", "Find", new BMessage(kPanelFind), kControlMode, kControlFlags);
    AddChild(findButton);
    findButton->MakeDefault(true);
    findButton->ResizeTo(96, 30);

    struct {
        BRect frame;
        const char* name;
        const char* label;
        uint32 code;
    } buttons[] = {
        {BRect(275, 45, 361, 69), "replaceB", "Replace", kPanelReplace},
        {BRect(275, 77, 361, 104), "repfindB", "Replace&Find", kPanelReplaceFind},
        {BRect(275, 109, 361, 139), "repallB", "Replace All", kPanelReplaceAll},
    };
    for (const auto& b : buttons) {
        auto* button = new BButton(b.frame, b.name, b.label, new BMessage(b.code), kControlMode, kControlFlags);
        AddChild(button);
        // This overrides the size in the table, so only each frame's left and top count: "Replace
        // All" is listed 30 high but ends up 24, and tops 32 apart leave gaps of 8.
        button->ResizeTo(90, 24);
    }
    // The two replace buttons start disabled; the panel's constructor does it
    // (ActivateReplaceButtons), once every control exists.
}
