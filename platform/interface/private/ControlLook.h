// The colours and small drawing routines shared by the platform's controls,
// menus and alerts, so that they all look like one system.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

class BView;

namespace look {

constexpr rgb_color kPanel{216, 216, 216, 255};    // control faces, menus
constexpr rgb_color kShadow{152, 152, 152, 255};   // lower and right edges
constexpr rgb_color kDarkShadow{96, 96, 96, 255};  // outlines
constexpr rgb_color kLight{255, 255, 255, 255};    // upper and left edges
constexpr rgb_color kText{0, 0, 0, 255};
constexpr rgb_color kDisabledText{150, 150, 150, 255};
constexpr rgb_color kFocus{0, 0, 229, 255};          // keyboard focus marks
constexpr rgb_color kSelection{168, 192, 232, 255};  // selected text, open menu titles
constexpr rgb_color kTrough{176, 176, 176, 255};     // scroll bar trough

// c scaled towards black (factor < 1) or white (factor > 1).
rgb_color tint(rgb_color c, float factor);

// A raised (or, with sunken, pressed) bevel on the rectangle's edge pixels.
void draw_bevel(BView* view, BRect r, bool sunken);

// A solid triangle pointing in one of the arrow-key directions, centred in r.
void fill_arrow(BView* view, BRect r, uint8 direction, rgb_color color);

// Baseline that centres a line of the view's font vertically in r.
float centred_baseline(const BView* view, BRect r);

}  // namespace look
