/*
 * Keeps an owned list of items and gives each a frame in the menu's coordinates, which drawing and
 * hit testing share. ItemChanged marks the layout stale when sizes are affected and, once the menu
 * is in a window, lays out and redraws; ItemMarked keeps radio marks exclusive and passes the
 * label up. Menus form a tree through superitem, which is climbed to find the window that owns an
 * open menu.
 */
#include <Menu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <MenuItem.h>
#include <Window.h>

#include "ControlLook.h"

namespace {

// Column layout, in pixels: the mark gutter left of the labels, the gap
// before a shortcut, the room for a submenu's arrow, the separator's height.
constexpr float kMarkGutter = 20;
constexpr float kShortcutGap = 24;
constexpr float kArrowRoom = 14;
constexpr float kRightPad = 10;
constexpr float kSeparatorHeight = 8;
constexpr float kMinColumnWidth = 60;
// Row layout: the room on each side of a title.
constexpr float kTitlePad = 8;

// Ascent and descent are rounded up separately, so 9.2 and 2.1 give 10 + 3 = 13 pixels. Leading is
// not counted.
float text_height(const BView* view) {
    font_height fh;
    view->GetFontHeight(&fh);
    return std::ceil(fh.ascent) + std::ceil(fh.descent);
}

}  // namespace

// The frame is a placeholder: a column takes its real size from the layout once it is attached to
// a window.
BMenu::BMenu(const char* name, menu_layout itemLayout)
    : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), layout(itemLayout) {
    SetViewColor(look::kPanel);
    SetLowColor(look::kPanel);
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout itemLayout)
    : BView(frame, name, resizingMode, flags), layout(itemLayout) {
    SetViewColor(look::kPanel);
    SetLowColor(look::kPanel);
}

BMenu::~BMenu() {
    for (BMenuItem* item : items) {
        item->SetMenu({}, nullptr);
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item) { return AddItem(item, CountItems()); }

// An item that already has a menu is refused, since each menu deletes its own items and two owners
// would delete it twice. An index equal to the count appends. On false the caller still owns the
// item.
bool BMenu::AddItem(BMenuItem* item, int32 index) {
    if (item == nullptr || item->Menu() != nullptr || index < 0 || index > CountItems()) return false;
    items.insert(items.begin() + index, item);
    item->SetMenu({}, this);
    // The link back from submenu to item is what Supermenu, OwnerWindow and the label from the
    // marked item rely on.
    if (item->Submenu()) item->Submenu()->superitem = item;
    ItemChanged(true);
    return true;
}

bool BMenu::AddItem(BMenu* submenu) {
    if (submenu == nullptr) return false;
    auto* item = new BMenuItem(submenu);
    if (AddItem(item)) return true;
    item->ReleaseSubmenu({});  // the caller keeps the menu that was refused
    delete item;
    return false;
}

bool BMenu::AddSeparatorItem() { return AddItem(new BSeparatorItem()); }

BMenuItem* BMenu::RemoveItem(int32 index) {
    if (index < 0 || index >= CountItems()) return nullptr;
    BMenuItem* item = items[size_t(index)];
    items.erase(items.begin() + index);
    item->SetMenu({}, nullptr);
    if (highlighted >= CountItems()) highlighted = -1;
    ItemChanged(true);
    return item;
}

// An item not in the list has index -1, which the other overload refuses. On true the item belongs
// to the caller again.
bool BMenu::RemoveItem(BMenuItem* item) { return RemoveItem(IndexOf(item)) != nullptr; }

BMenuItem* BMenu::ItemAt(int32 index) const {
    return index >= 0 && index < CountItems() ? items[size_t(index)] : nullptr;
}

BMenu* BMenu::SubmenuAt(int32 index) const {
    BMenuItem* item = ItemAt(index);
    return item ? item->Submenu() : nullptr;
}

int32 BMenu::CountItems() const { return int32(items.size()); }

int32 BMenu::IndexOf(BMenuItem* item) const {
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : int32(it - items.begin());
}

// Searches depth first, so a match inside a submenu wins over a later item of this menu. An item
// without a message does not match, even for command 0.
BMenuItem* BMenu::FindItem(uint32 command) const {
    for (BMenuItem* item : items) {
        if (item->Message() && item->Command() == command) return item;
        if (item->Submenu())
            if (BMenuItem* found = item->Submenu()->FindItem(command)) return found;
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(const char* label) const {
    if (label == nullptr) return nullptr;
    for (BMenuItem* item : items) {
        if (!item->IsSeparator() && std::strcmp(item->Label(), label) == 0) return item;
        if (item->Submenu())
            if (BMenuItem* found = item->Submenu()->FindItem(label)) return found;
    }
    return nullptr;
}

// Looks at this menu's own items only, not into submenus, and returns the first marked one.
BMenuItem* BMenu::FindMarked() const {
    for (BMenuItem* item : items)
        if (item->IsMarked()) return item;
    return nullptr;
}

BMenuItem* BMenu::Superitem() const { return superitem; }

BMenu* BMenu::Supermenu() const { return superitem ? superitem->Menu() : nullptr; }

// Sets every item's target; the first failure is the result.
template <typename Target>
static status_t set_target_for_all(const std::vector<BMenuItem*>& items, const Target& target) {
    status_t result = B_OK;
    // The loop goes on after a failure, so the remaining items still get the target.
    for (BMenuItem* item : items) {
        status_t s = item->SetTarget(target);
        if (s != B_OK && result == B_OK) result = s;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BHandler* target) { return set_target_for_all(items, target); }

status_t BMenu::SetTargetForItems(BMessenger messenger) { return set_target_for_all(items, messenger); }

void BMenu::SetRadioMode(bool on) {
    radioMode = on;
    // A label taken from the marked item needs a single mark, so it cannot outlast radio mode;
    // SetLabelFromMarked turns radio mode on for the same reason.
    if (!on) labelFromMarked = false;
}

bool BMenu::IsRadioMode() const { return radioMode; }

void BMenu::SetLabelFromMarked(bool on) {
    labelFromMarked = on;
    if (!on) return;
    radioMode = true;
    // Applies the rule to marks made earlier: the first marked item keeps its mark, the others
    // lose theirs, and the superitem takes its label.
    if (BMenuItem* marked = FindMarked()) ItemMarked(marked);
}

bool BMenu::IsLabelFromMarked() const { return labelFromMarked; }

void BMenu::SetEnabled(bool on) {
    if (on == enabled) return;
    // Stored before the superitem is told, so a call coming back with the same value stops at the
    // test above.
    enabled = on;
    if (superitem) superitem->SetEnabled(on);
    Invalidate();
}

bool BMenu::IsEnabled() const { return enabled; }

menu_layout BMenu::Layout() const { return layout; }

// Only the root of the tree knows its owner. A menu field's window comes first, then the window
// tracking the menu; the root's own window is last, because an open pop-up sits in a window of its
// own.
BWindow* BMenu::OwnerWindow() const {
    const BMenu* root = this;
    while (root->Supermenu())
        root = root->Supermenu();
    if (root->ownerView) return root->ownerView->Window();
    if (root->trackingOwner) return root->trackingOwner;
    return root->Window();
}

int32 BMenu::ItemIndexAt(BPoint where) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Frame().Contains(where)) return int32(i);
    return -1;
}

// With text 13 pixels high, a column's item is 18 high, while a row is raised to its minimum of
// 20.
float BMenu::ItemHeight() const {
    const float h = text_height(this);
    return layout == B_ITEMS_IN_ROW ? std::max(20.0f, h + 5) : h + 5;
}

void BMenu::ItemMarked(BMenuItem* item) {
    if (radioMode) {
        for (BMenuItem* other : items)
            if (other != item && other->IsMarked()) other->Unmark({});
    }
    if (labelFromMarked && superitem) superitem->SetLabel(item->Label());
    // The field shows the marked item's label, so it has to be redrawn along with the menu.
    if (ownerView) ownerView->Invalidate();
    Invalidate();
}

// Outside a window only the stale flag is set, so filling a menu costs no layout per item;
// AttachedToWindow, GetPreferredSize or Draw lays it out later. In a window a column also resizes
// itself, while a row keeps its size.
void BMenu::ItemChanged(bool relayout) {
    if (relayout) layoutValid = false;
    if (Window() == nullptr) return;
    if (relayout && layout == B_ITEMS_IN_COLUMN) {
        LayoutItems();
        ResizeTo(preferredWidth - 1, preferredHeight - 1);
    } else if (relayout) {
        LayoutItems();
    }
    Invalidate();
}

// The limit stays in maxColumnHeight, so a later relayout wraps at the same height. The results
// are pixel counts, not the one-less extents of GetPreferredSize.
void BMenu::LayOutOpen(Badge<MenuTracker>, float maxHeight, float* width, float* height) {
    maxColumnHeight = maxHeight;
    LayoutItems();
    *width = preferredWidth;
    *height = preferredHeight;
}

void BMenu::LayoutItems() {
    const float itemHeight = ItemHeight();
    if (layout == B_ITEMS_IN_ROW) {
        float x = 0;
        for (BMenuItem* item : items) {
            // A title 30 pixels wide gets 46 with its padding: the first frame spans 0 to 45 and
            // the next starts at 46, leaving no gap for ItemIndexAt to miss.
            const float w = std::ceil(StringWidth(item->Label())) + 2 * kTitlePad;
            item->SetFrame({}, BRect(x, 0, x + w - 1, itemHeight - 1));
            x += w;
        }
        preferredWidth = x;
        preferredHeight = itemHeight;
        layoutValid = true;
        return;
    }

    float labelWidth = 0, shortcutWidth = 0;
    bool anySubmenu = false;
    for (BMenuItem* item : items) {
        if (item->IsSeparator()) continue;
        labelWidth = std::max(labelWidth, std::ceil(StringWidth(item->Label())));
        const std::string sc = item->ShortcutText();
        if (!sc.empty()) shortcutWidth = std::max(shortcutWidth, std::ceil(StringWidth(sc.c_str())));
        anySubmenu = anySubmenu || item->Submenu() != nullptr;
    }
    // All columns share the width of the widest parts, even when these come from different items.
    // A label of 80, a shortcut of 40 and a submenu give 20 + 80 + 24 + 40 + 14 + 10 = 188.
    const float columnWidth = std::max(kMinColumnWidth, kMarkGutter + labelWidth +
                                                            (shortcutWidth > 0 ? kShortcutGap + shortcutWidth : 0) +
                                                            (anySubmenu ? kArrowRoom : 0) + kRightPad);

    // Items run down a column inside a one-pixel frame; a column that would
    // pass maxColumnHeight continues in the next one, so a long list (the
    // installed font families) always fits on the screen.
    const float top = 1;
    // bottom keeps the lowest edge of all columns, since the last column may be shorter than the
    // first.
    float x = 1, y = top, bottom = top;
    for (BMenuItem* item : items) {
        const float h = item->IsSeparator() ? kSeparatorHeight : itemHeight;
        // The test on top lets a column's first item stay even if it alone exceeds the limit,
        // which avoids empty columns. The 1 is the frame's bottom line. With items of 18 and a
        // limit of 60, three fit, at 1, 19 and 37; the fourth would need 55 + 18 + 1 = 74 and
        // moves over.
        if (y > top && y + h + 1 > maxColumnHeight) {
            x += columnWidth;
            y = top;
        }
        item->SetFrame({}, BRect(x, y, x + columnWidth - 1, y + h - 1));
        y += h;
        bottom = std::max(bottom, y);
    }
    // x already includes the frame's left line and the 1 adds the right one, so a single column of
    // 188 makes a menu 190 wide.
    preferredWidth = (items.empty() ? kMinColumnWidth : x + columnWidth) + 1;
    preferredHeight = bottom + 1;
    layoutValid = true;
}

void BMenu::GetPreferredSize(float* width, float* height) {
    if (!layoutValid) LayoutItems();
    // A BRect's width is right minus left, one less than the pixels it covers, hence the 1 taken
    // off here and in the ResizeTo calls.
    if (width) *width = preferredWidth - 1;
    if (height) *height = preferredHeight - 1;
}

void BMenu::AttachedToWindow() {
    BView::AttachedToWindow();
    LayoutItems();
    if (layout == B_ITEMS_IN_COLUMN) ResizeTo(preferredWidth - 1, preferredHeight - 1);
}

void BMenu::Draw(BRect updateRect) {
    if (!layoutValid) LayoutItems();
    // DrawItem changes the high colour freely, so it is saved once here and put back after the
    // last item.
    const rgb_color saved = HighColor();
    if (layout == B_ITEMS_IN_ROW) {
        SetHighColor(look::kShadow);
        StrokeLine(BPoint(Bounds().left, Bounds().bottom), BPoint(Bounds().right, Bounds().bottom));
    } else {
        SetHighColor(look::kDarkShadow);
        StrokeRect(Bounds());
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Frame().Intersects(updateRect)) DrawItem(items[i], int32(i));
    SetHighColor(saved);
}

void BMenu::DrawItem(BMenuItem* item, int32 index) {
    BRect r = item->Frame();
    if (layout == B_ITEMS_IN_ROW) r.bottom -= 1;  // keep the bar's bottom line
    if (item->IsSeparator()) {
        // A separator spanning 19 to 26 has its middle at 22.5, so the shadow line falls on 22 and
        // the light line on 23, which looks engraved.
        const float y = std::floor((r.top + r.bottom) / 2);
        SetHighColor(look::kShadow);
        StrokeLine(BPoint(r.left + 4, y), BPoint(r.right - 4, y));
        SetHighColor(look::kLight);
        StrokeLine(BPoint(r.left + 4, y + 1), BPoint(r.right - 4, y + 1));
        return;
    }
    // Disabling the menu greys every item, whatever the item's own state, and a greyed item is not
    // shown as highlighted.
    const bool on = item->IsEnabled() && enabled;
    if (index == highlighted && on) {
        SetHighColor(look::kSelection);
        FillRect(r);
    }
    const float baseline = look::centred_baseline(this, r);
    const rgb_color textColor = on ? look::kText : look::kDisabledText;

    if (layout == B_ITEMS_IN_ROW) {
        SetHighColor(textColor);
        DrawString(item->Label(), BPoint(r.left + kTitlePad, baseline));
        return;
    }
    if (item->IsMarked()) {
        // A tick in the gutter.
        SetHighColor(textColor);
        const float cx = r.left + 6, cy = baseline - 4;
        // Runs for d = 0 and d = 1, drawing the tick twice one pixel apart to make it two pixels
        // thick.
        for (float d = 0; d <= 1; ++d) {
            StrokeLine(BPoint(cx, cy - 1 + d), BPoint(cx + 2, cy + 1 + d));
            StrokeLine(BPoint(cx + 2, cy + 1 + d), BPoint(cx + 7, cy - 4 + d));
        }
    }
    SetHighColor(textColor);
    DrawString(item->Label(), BPoint(r.left + kMarkGutter, baseline));
    // Shortcuts are right-aligned, ending 6 pixels inside the item's right edge; an item with a
    // submenu ends 14 further left to clear its arrow.
    float right = r.right - kRightPad + 4;
    if (item->Submenu()) {
        look::fill_arrow(this, BRect(r.right - kArrowRoom, r.top, r.right - 2, r.bottom), B_RIGHT_ARROW, textColor);
        right -= kArrowRoom;
    }
    const std::string sc = item->ShortcutText();
    if (!sc.empty()) {
        SetHighColor(textColor);
        DrawString(sc.c_str(), BPoint(right - std::ceil(StringWidth(sc.c_str())), baseline));
    }
}

// The mouse and key hooks add nothing to BView's here; BMenuBar overrides MouseDown to start
// tracking.
void BMenu::MouseDown(BPoint where) { BView::MouseDown(where); }

void BMenu::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    BView::MouseMoved(where, transit, dragMessage);
}

void BMenu::MouseUp(BPoint where) { BView::MouseUp(where); }

void BMenu::KeyDown(const char* bytes, int32 numBytes) { BView::KeyDown(bytes, numBytes); }
