// Resizing modes, view flags, window kinds and other interface-wide
// definitions; the keys, modifiers and buttons come from <InputDefs.h>.
#pragma once

#include <GraphicsDefs.h>
#include <InputDefs.h>
#include <SupportDefs.h>

// Transit codes of MouseMoved.
enum {
    B_ENTERED_VIEW = 0,
    B_INSIDE_VIEW,
    B_EXITED_VIEW,
    B_OUTSIDE_VIEW,
};

// Resizing modes: how a view follows its parent's size changes.
enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = 0x0001,
    B_FOLLOW_RIGHT = 0x0002,
    B_FOLLOW_LEFT_RIGHT = 0x0003,
    B_FOLLOW_H_CENTER = 0x0004,
    B_FOLLOW_TOP = 0x0010,
    B_FOLLOW_BOTTOM = 0x0020,
    B_FOLLOW_TOP_BOTTOM = 0x0030,
    B_FOLLOW_V_CENTER = 0x0040,
    B_FOLLOW_ALL_SIDES = 0x0033,
    B_FOLLOW_ALL = 0x0033,
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
    B_WILL_DRAW = 0x20000000u,
    B_PULSE_NEEDED = 0x10000000u,
    B_NAVIGABLE_JUMP = 0x08000000u,
    B_FRAME_EVENTS = 0x04000000u,
    B_NAVIGABLE = 0x02000000u,
};

enum orientation { B_HORIZONTAL, B_VERTICAL };

enum border_style { B_PLAIN_BORDER, B_FANCY_BORDER, B_NO_BORDER };

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

enum button_width { B_WIDTH_AS_USUAL, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };

enum menu_layout { B_ITEMS_IN_ROW, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

enum {
    B_CURRENT_WORKSPACE = 0,
    B_ALL_WORKSPACES = -1,
};

// Rings the display's bell (counted by the test driver).
void beep();
// The modifier keys held now (B_SHIFT_KEY, B_COMMAND_KEY, ...).
uint32 modifiers();

struct scroll_bar_info {
    bool proportional;
    bool double_arrows;
    int32 knob;
    int32 min_knob_size;
};
status_t get_scroll_bar_info(scroll_bar_info* info);

// Standard UI colours.
enum color_which {
    B_PANEL_BACKGROUND_COLOR = 1,
    B_MENU_BACKGROUND_COLOR,
    B_DOCUMENT_BACKGROUND_COLOR,
    B_CONTROL_TEXT_COLOR,
    B_MENU_SELECTION_BACKGROUND_COLOR,
    B_KEYBOARD_NAVIGATION_COLOR
};
rgb_color ui_color(color_which which);
