#include <MenuBar.h>

#include <cctype>

#include <MenuItem.h>
#include <Window.h>

#include "MenuInternal.h"
#include "MenuTracker.h"

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout itemLayout, bool fit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, itemLayout), resizeToFit(fit) {}

BMenuBar::~BMenuBar() = default;

void BMenuBar::AttachedToWindow() {
    BMenu::AttachedToWindow();
    if (Window()->KeyMenuBar() == nullptr) Window()->SetKeyMenuBar(this);
    if (!resizeToFit) return;
    // The bar's height is the platform's menu-bar height; a bar that follows
    // both sides spans its parent, one that does not fits its titles.
    const float height = ItemHeight() - 1;
    float width = preferredWidth - 1;
    if ((ResizingMode() & B_FOLLOW_LEFT_RIGHT) == B_FOLLOW_LEFT_RIGHT)
        width = Parent() ? Parent()->Bounds().Width() : Window()->Bounds().Width();
    ResizeTo(width, height);
}

void BMenuBar::Draw(BRect updateRect) { BMenu::Draw(updateRect); }

void BMenuBar::MouseDown(BPoint where) {
    const int32 index = ItemIndexAt(where);
    if (index < 0 || Window() == nullptr) return;
    MenuTracker::TrackBar(this, index, true);
}

void BMenuBar::OpenMenu(int32 index) {
    if (ItemAt(index) == nullptr || Window() == nullptr) return;
    MenuTracker::TrackBar(this, index, false);
}

namespace {

// Modifiers that must match between the key and an item's shortcut. Control
// is the Command key on this platform, so it is not compared on its own.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_OPTION_KEY | B_MENU_KEY;

uint32 fold(uint32 key) { return key < 128 ? uint32(std::tolower(int(key))) : key; }

// First item with the shortcut, preferring an enabled one; *any tells
// whether some item, enabled or not, has it.
BMenuItem* find_shortcut(BMenu* menu, uint32 key, uint32 modifiers, bool* any) {
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        BMenuItem* item = menu->ItemAt(i);
        if (BMenu* sub = item->Submenu()) {
            bool subAny = false;
            BMenuItem* found = find_shortcut(sub, key, modifiers, &subAny);
            if (subAny) *any = true;
            // Items of a disabled submenu cannot be chosen.
            if (found && item->IsEnabled() && sub->IsEnabled()) return found;
            continue;
        }
        uint32 itemModifiers = 0;
        const char c = item->Shortcut(&itemModifiers);
        if (c == 0 || fold(uint8(c)) != fold(key)) continue;
        if ((itemModifiers & kShortcutModifiers) != (modifiers & kShortcutModifiers)) continue;
        *any = true;
        if (item->IsEnabled()) return item;
    }
    return nullptr;
}

}  // namespace

bool menu_handle_shortcut(BMenu* bar, uint32 key, uint32 modifiers) {
    if (bar == nullptr || key == 0) return false;
    bool any = false;
    BMenuItem* item = find_shortcut(bar, key, modifiers, &any);
    if (item) item->Invoke();
    return any;
}
