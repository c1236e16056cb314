// The pop-up window that shows one open menu. It draws the menu but leaves
// the input to the window that tracks the menus: every mouse message it gets
// is passed on to that window in screen coordinates.
#pragma once

#include <Messenger.h>
#include <Window.h>

class BMenu;

// Codes between a menu window and the window tracking it.
enum : uint32 {
    kMenuForwardedInput = '_MFI',  // a copy of a mouse message; "be:what", "be:screen_where"
    kMenuRedraw = '_MRD',          // the tracker changed the menu: run the update pass
};

class MenuWindow : public BWindow {
public:
    // frame: the client area in screen coordinates. The menu is added as the
    // window's only view; the tracker removes it again before quitting.
    // parent: what the menu opens from (the tracker, or the menu window of
    // the item whose submenu this is); the display places the menu against
    // it where screen coordinates mean nothing (Wayland).
    MenuWindow(BRect frame, BMenu* menu, BWindow* tracker, BWindow* parent);
    ~MenuWindow() override;

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    // Menus close only through their tracker.
    bool QuitRequested() override;

    BMenu* Menu() const { return menu; }

private:
    BMenu* menu;  // not owned
    BMessenger tracker;
};
