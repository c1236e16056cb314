// A row of menus across the top of a window. Resized to fit its items, so its
// height is the platform's menu-bar height.
#pragma once

#include <Menu.h>

enum menu_bar_border { B_BORDER_FRAME, B_BORDER_CONTENTS, B_BORDER_EACH_ITEM };

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;

    // Opens the menu at index as a pop-up (the test driver and key navigation use it).
    void OpenMenu(int32 index);

private:
    bool resizeToFit;
};
