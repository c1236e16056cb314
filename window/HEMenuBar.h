// The menu bar of a document window: File, Edit, Find and Display, in that
// order (the window finds Edit and Find by position). Built once; the window
// aims the items, enables them as menus open and handles their commands.
#pragma once

#include <MenuBar.h>

class HEMenuBar : public BMenuBar {
public:
    HEMenuBar();
};
