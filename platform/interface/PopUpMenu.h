// A menu that pops up by itself, as in a BMenuField.
#pragma once

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
    BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
               menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BPopUpMenu() override;

    // Opens at a screen point and waits for a choice (null when none).
    BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false);
};
