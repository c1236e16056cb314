// What the window's key routing needs from the menu code, without the menu
// classes' headers: the Command-key shortcuts of a key menu bar.
#pragma once

#include <SupportDefs.h>

class BMenu;

// Finds the item of bar, the window's key menu bar (searched depth-first
// through its submenus), whose shortcut is key (letters compared without case) with exactly the extra
// modifiers held besides Command (Shift, Option; Control counts as Command
// here), and invokes it if it is enabled. Call it after MenusBeginning().
// Returns true when an item has that shortcut, enabled or not: the key is
// then used up. False means no item claims it (the window may then offer
// Command+X/C/V/A to the focus view as B_CUT/B_COPY/B_PASTE/B_SELECT_ALL).
// Defined in MenuBar.cpp; weak, so that a program whose windows have no menu
// bar links without the menu code.
bool menu_handle_shortcut(BMenu* bar, uint32 key, uint32 modifiers) __attribute__((weak));
