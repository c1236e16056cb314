#include "MenuWindow.h"

#include <AppDefs.h>
#include <Menu.h>

#include "WindowImpl.h"

MenuWindow::MenuWindow(BRect frame, BMenu* shown, BWindow* trackingWindow, BWindow* parent)
    : BWindow(frame, shown->Name(), B_POPUP_WINDOW,
              B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_AVOID_FOCUS),
      menu(shown),
      tracker(trackingWindow, trackingWindow) {
    {
        std::lock_guard<std::mutex> g(Impl()->attributesMutex);
        Impl()->role = platform::WindowRole::Menu;
    }
    Impl()->modalOwner = parent;
    AddChild(menu);
}

MenuWindow::~MenuWindow() = default;

void MenuWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED: {
        BPoint where;
        message->FindPoint("where", &where);
        // Leaving the menu carries no position worth following: it is passed
        // on as a move to nowhere, which takes the highlight off.
        const BPoint screen = message->HasData("tw:exited") ? BPoint(-1e6f, -1e6f) : ConvertToScreen(where);
        BMessage forwarded(*message);
        forwarded.what = kMenuForwardedInput;
        forwarded.AddInt32("be:what", int32(message->what));
        forwarded.AddPoint("be:screen_where", screen);
        tracker.SendMessage(&forwarded);
        break;
    }
    case kMenuRedraw:
        break;  // the update pass after this message draws what changed
    default:
        BWindow::DispatchMessage(message, handler);
        break;
    }
}

bool MenuWindow::QuitRequested() { return false; }
