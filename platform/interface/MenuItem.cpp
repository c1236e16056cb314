/*
 * Keeps one menu entry's text, state, shortcut and message, and tells the holding menu when any of
 * the first three changes. Until a menu has taken the item in, the setters only store values.
 * Invoking runs in a fixed order: mark in a radio menu, prepare a message, add the item's index,
 * then send it to the target.
 */
#include <MenuItem.h>

#include <cctype>

#include <InterfaceDefs.h>
#include <Menu.h>
#include <Window.h>

BMenuItem::BMenuItem(const char* text, BMessage* msg, char key, uint32 mods)
    : label(text ? text : ""), invocation(msg), shortcut(key), modifiers(mods) {}

BMenuItem::BMenuItem(BMenu* sub, BMessage* msg) : invocation(msg), submenu(sub) {
    if (submenu) {
        label = submenu->Name();
        submenu->SetSuperitem({}, this);
    }
}

// A separator starts disabled and SetEnabled ignores it, so it stays that way.
BMenuItem::BMenuItem(bool isSeparator) : invocation(nullptr), enabled(!isSeparator), separator(isSeparator) {}

BMenuItem::~BMenuItem() { delete submenu; }

const char* BMenuItem::Label() const { return label.c_str(); }

void BMenuItem::SetLabel(const char* text) {
    std::string next = text ? text : "";
    if (next == label) return;
    label = std::move(next);
    // The flag is true where the displayed text changes, here and in SetShortcut, and false where
    // only the enabled or marked state does.
    if (menu) menu->ItemChanged({}, true);
}

void BMenuItem::SetEnabled(bool on) {
    if (separator || on == enabled) return;
    enabled = on;
    if (menu) menu->ItemChanged({}, false);
}

bool BMenuItem::IsEnabled() const { return enabled; }

void BMenuItem::SetMarked(bool on) {
    if (on == marked) {
        // Marking the marked item of a radio menu still refreshes a label taken from it.
        if (on && menu) menu->ItemMarked({}, this);
        return;
    }
    // Set before the menu is told, so that ItemMarked already finds this item marked.
    marked = on;
    if (menu) {
        if (on) menu->ItemMarked({}, this);
        menu->ItemChanged({}, false);
    }
}

bool BMenuItem::IsMarked() const { return marked; }

void BMenuItem::SetShortcut(char key, uint32 mods) {
    shortcut = key;
    modifiers = mods;
    if (menu) menu->ItemChanged({}, true);
}

char BMenuItem::Shortcut(uint32* mods) const {
    if (mods) *mods = modifiers;
    return shortcut;
}

std::string BMenuItem::ShortcutText() const {
    if (shortcut == 0) return std::string();
    std::string text = "Ctrl+";
    if (modifiers & B_SHIFT_KEY) text += "Shift+";
    if (modifiers & B_OPTION_KEY) text += "Alt+";
    // The cast keeps codes above 127 from turning negative where char is signed; toupper is
    // undefined for such values. For example, 's' with B_SHIFT_KEY matches no case and gives
    // "Ctrl+Shift+S".
    switch (uint8(shortcut)) {
    case B_UP_ARROW:
        text += "Up";
        break;
    case B_DOWN_ARROW:
        text += "Down";
        break;
    case B_LEFT_ARROW:
        text += "Left";
        break;
    case B_RIGHT_ARROW:
        text += "Right";
        break;
    case B_DELETE:
        text += "Del";
        break;
    case B_BACKSPACE:
        text += "Backspace";
        break;
    case B_ENTER:
        text += "Enter";
        break;
    case B_TAB:
        text += "Tab";
        break;
    case B_ESCAPE:
        text += "Esc";
        break;
    case B_SPACE:
        text += "Space";
        break;
    default:
        text += char(std::toupper(uint8(shortcut)));
        break;
    }
    return text;
}

BMessage* BMenuItem::Message() const { return invocation.Message(); }

uint32 BMenuItem::Command() const { return invocation.Command(); }

void BMenuItem::SetMessage(BMessage* msg) { invocation.SetMessage(msg); }

status_t BMenuItem::SetTarget(const BHandler* handler, const BLooper* looper) {
    return invocation.SetTarget(handler, looper);
}

status_t BMenuItem::SetTarget(const BMessenger& messenger) { return invocation.SetTarget(messenger); }

// The fallback window is looked up on each call, so it follows the item into another menu.
BMessenger BMenuItem::Messenger() const { return invocation.Target(menu ? menu->OwnerWindow() : nullptr); }

status_t BMenuItem::Invoke(BMessage* msg) {
    // Marking comes first, so the item stays marked even when there is nothing to send and
    // B_BAD_VALUE is returned.
    if (menu && menu->IsRadioMode()) SetMarked(true);
    std::optional<BMessage> sent = invocation.Prepare(msg, this);
    if (!sent) return B_BAD_VALUE;
    // The index goes into the prepared message, not the item's own, so repeated invocations don't
    // pile up fields. It is -1 outside a menu.
    sent->AddInt32("index", menu ? menu->IndexOf(this) : -1);
    return Messenger().SendMessage(&*sent);
}

BMenu* BMenuItem::Submenu() const { return submenu; }

BMenu* BMenuItem::Menu() const { return menu; }

BRect BMenuItem::Frame() const { return frame; }

bool BMenuItem::IsSeparator() const { return separator; }

BSeparatorItem::BSeparatorItem() : BMenuItem(true) {}

BSeparatorItem::~BSeparatorItem() = default;
