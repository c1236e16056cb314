// Modal tracking of open menus. It runs on the thread of the window that owns
// the menu bar (or the pop-up's field), inside the MouseDown or key message
// that opened it, as a person's interaction with the menus: the mouse moves
// across titles and into submenus, a click or Enter chooses, Escape or a
// click outside closes. The window's own input and the input its menu
// windows pass on are taken out of its queue; everything else waits there.
#pragma once

#include <memory>
#include <vector>

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

class BMenu;
class BMenuBar;
class BMenuItem;
class BMessage;
class BWindow;
class MenuWindow;

struct MenuTracker {
    // Opens the menu of the bar's title at index and tracks until the menus
    // close; invokes the chosen item. byMouse: opened by a press on the title
    // (its release keeps the menu open); otherwise by the keyboard, with the
    // first item highlighted.
    static void TrackBar(BMenuBar* bar, int32 index, bool byMouse);

    // Opens menu with its top-left corner at a screen point and tracks it;
    // returns the chosen item (not yet invoked), or null. pressArea (screen
    // coordinates) is where the opening press happened: its release there
    // keeps the menu open. Opened by the keyboard (not byMouse), the marked
    // item (or the first) is highlighted.
    static BMenuItem* TrackPopUp(BMenu* menu, BPoint screenWhere, BRect pressArea, bool byMouse = true);

private:
    struct Level {
        BMenu* menu;
        MenuWindow* window;  // null for the menu bar, which is in the owner
        BRect screenFrame;
    };

    explicit MenuTracker(BWindow* owner);
    ~MenuTracker();

    BMenuItem* Run();
    void Handle(const BMessage& message);
    void HandleMouse(uint32 what, BPoint screen, bool fromOwner);
    void HandleKey(uint8 key);
    // Highlights item index of level k (−1: none); opens its submenu if it has one.
    void Select(size_t k, int32 index, bool openSubmenu);
    void Highlight(size_t k, int32 index);
    void OpenSubmenu(size_t k, bool highlightFirst);
    void CloseAbove(size_t k);  // closes every level above k
    void CloseAll();
    void Finish(BMenuItem* item);
    void MoveInColumn(size_t k, int step);
    void MoveInBar(int step);
    // The deepest level holding the screen point, and the item index there.
    bool HitTest(BPoint screen, size_t* level, int32* index) const;
    BPoint ToMenu(size_t k, BPoint screen) const;
    static bool Selectable(const BMenuItem* item);

    BWindow* owner;  // not owned
    BMenuBar* bar = nullptr;
    std::vector<Level> levels;
    BRect pressArea;  // screen coordinates of the opening press
    bool leftPressArea = false;
    bool buttonHeld = false;             // the opening press has not been released yet
    bool swallowUp = false;              // a click outside closed the menus: drop its release
    BPoint lastMenuPoint{-1e6f, -1e6f};  // where the last input from a menu window was, in its coordinates
    bool done = false;
    BMenuItem* chosen = nullptr;
    float screenWidth = 1280, screenHeight = 1024;
};
