// A list of items laid out in a column (or a row, for a menu bar). Opened, it
// is a pop-up window beside its title that tracks the mouse and the keyboard.
#pragma once

#include <vector>

#include <Badge.h>
#include <InterfaceDefs.h>
#include <Messenger.h>
#include <View.h>

class BMenuField;
class BMenuItem;
class BWindow;
struct MenuTracker;

class BMenu : public BView {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;  // deletes its items

    bool AddItem(BMenuItem* item);  // takes ownership
    bool AddItem(BMenuItem* item, int32 index);
    bool AddItem(BMenu* submenu);  // wraps it in an item; takes ownership
    bool AddSeparatorItem();
    BMenuItem* RemoveItem(int32 index);  // gives ownership back
    bool RemoveItem(BMenuItem* item);
    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    int32 CountItems() const;
    int32 IndexOf(BMenuItem* item) const;
    BMenuItem* FindItem(uint32 command) const;     // searches submenus too
    BMenuItem* FindItem(const char* label) const;  // searches submenus too
    BMenuItem* FindMarked() const;
    BMenuItem* Superitem() const;
    BMenu* Supermenu() const;

    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);
    void SetRadioMode(bool on);
    bool IsRadioMode() const;
    void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const;
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    menu_layout Layout() const;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void AttachedToWindow() override;
    void GetPreferredSize(float* width, float* height) override;

    // The window whose items are invoked when no target is set: the window
    // of the menu bar or menu field at the root of this menu's tree.
    BWindow* OwnerWindow() const;
    // Index of the item whose frame holds the point (view coordinates), or -1.
    int32 ItemIndexAt(BPoint where) const;
    // The height of the column (or row) of items, without the frame.
    float ItemHeight() const;
    // Index of the item under the mouse or keyboard, or -1.
    int32 Highlighted() const { return highlighted; }

    // An item tells its menu of a change in it.
    void SetSuperitem(Badge<BMenuItem>, BMenuItem* item) { superitem = item; }
    void ItemChanged(Badge<BMenuItem>, bool relayout) { ItemChanged(relayout); }
    void ItemMarked(Badge<BMenuItem>, BMenuItem* item) { ItemMarked(item); }
    // The menu field that shows this menu, and its tracking ending.
    void SetOwnerView(Badge<BMenuField>, BView* view) { ownerView = view; }
    void TrackingEnded(Badge<BMenuField>) { trackingOwner = nullptr; }
    // The menu tracking: the window tracking the open menu, the highlighted
    // item, and the layout of an open menu in columns no taller than
    // maxHeight, giving its size in pixels.
    void SetTrackingOwner(Badge<MenuTracker>, BWindow* window) { trackingOwner = window; }
    void SetHighlighted(Badge<MenuTracker>, int32 index) { highlighted = index; }
    void LayOutOpen(Badge<MenuTracker>, float maxHeight, float* width, float* height);

protected:
    // For a menu bar: a menu that is a view of its own in a window.
    BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout);

    std::vector<BMenuItem*> items;   // owned
    BMenuItem* superitem = nullptr;  // not owned
    menu_layout layout;
    bool radioMode = false;
    bool labelFromMarked = false;
    bool enabled = true;
    int32 highlighted = -1;  // index of the item under the mouse or keyboard

    void LayoutItems();
    void ItemMarked(BMenuItem* item);  // radio mode: unmarks the others; label from marked
    void ItemChanged(bool relayout);   // an item's state or size changed: redraw

    BView* ownerView = nullptr;                     // not owned: the menu field showing this menu
    BWindow* trackingOwner = nullptr;               // not owned: the window tracking this menu while open
    float maxColumnHeight = 1e6f;                   // a column taller than this wraps into the next
    float preferredWidth = 0, preferredHeight = 0;  // of the last layout, in pixels
    bool layoutValid = false;

private:
    void DrawItem(BMenuItem* item, int32 index);
};
