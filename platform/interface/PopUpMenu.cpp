#include <PopUpMenu.h>

#include <MenuItem.h>

#include "MenuTracker.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radio, bool newLabelFromMarked, menu_layout itemLayout)
    : BMenu(name, itemLayout) {
    SetRadioMode(radio);
    if (newLabelFromMarked) SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool /*openAnyway*/) {
    // Tracking needs a window's thread: its queue carries the mouse and keys.
    BMenuItem* item = MenuTracker::TrackPopUp(this, where, BRect(where, where));
    if (item && deliversMessage) item->Invoke();
    trackingOwner = nullptr;
    return item;
}
