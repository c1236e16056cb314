/*
 * Computes shades and label positions and draws the bevels and arrows used by the controls. The
 * two drawing routines change the view's high colour and put it back before returning, so callers
 * can go on with their own.
 */
#include "ControlLook.h"

#include <algorithm>
#include <cmath>

#include <InterfaceDefs.h>
#include <View.h>

namespace look {

rgb_color tint(rgb_color c, float factor) {
    auto scale = [factor](uint8 v) -> uint8 {
        float out = factor <= 1 ? v * factor : v + (255 - v) * (factor - 1);
        return uint8(std::clamp(std::lround(out), 0L, 255L));
    };
    return rgb_color{scale(c.red), scale(c.green), scale(c.blue), c.alpha};
}

void draw_bevel(BView* view, BRect r, bool sunken) {
    const rgb_color saved = view->HighColor();
    const rgb_color upper = sunken ? kShadow : kLight;
    const rgb_color lower = sunken ? kLight : kShadow;
    view->SetHighColor(upper);
    view->StrokeLine(BPoint(r.left, r.bottom), BPoint(r.left, r.top));
    view->StrokeLine(BPoint(r.left, r.top), BPoint(r.right, r.top));
    view->SetHighColor(lower);
    // Starts one pixel down, and the bottom line stops one short of the left edge, so those two
    // corners keep the upper colour.
    view->StrokeLine(BPoint(r.right, r.top + 1), BPoint(r.right, r.bottom));
    view->StrokeLine(BPoint(r.right, r.bottom), BPoint(r.left + 1, r.bottom));
    view->SetHighColor(saved);
}

void fill_arrow(BView* view, BRect r, uint8 direction, rgb_color color) {
    const rgb_color saved = view->HighColor();
    view->SetHighColor(color);
    // Drawn as a stack of lines so that the shape is pixel-exact at any size.
    const double cx = std::floor((r.left + r.right) / 2);
    const double cy = std::floor((r.top + r.bottom) / 2);
    // A rectangle 16 wide and high gives half = 4: five lines, 1 to 9 pixels long, from the tip to
    // the base. The minimum of 1 keeps tiny arrows visible.
    const double half = std::max(1.0, std::floor(std::min(r.Width(), r.Height()) / 4));
    for (double i = 0; i <= half; ++i) {
        switch (direction) {
        case B_UP_ARROW:
            view->StrokeLine(BPoint(cx - i, cy - half / 2 + i), BPoint(cx + i, cy - half / 2 + i));
            break;
        case B_DOWN_ARROW:
            view->StrokeLine(BPoint(cx - i, cy + half / 2 - i), BPoint(cx + i, cy + half / 2 - i));
            break;
        case B_LEFT_ARROW:
            view->StrokeLine(BPoint(cx - half / 2 + i, cy - i), BPoint(cx - half / 2 + i, cy + i));
            break;
        default:
            view->StrokeLine(BPoint(cx + half / 2 - i, cy - i), BPoint(cx + half / 2 - i, cy + i));
            break;
        }
    }
    view->SetHighColor(saved);
}

float centred_baseline(const BView* view, BRect r) {
    font_height fh;
    view->GetFontHeight(&fh);
    const float textHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
    // With r.top 0, height 19, ascent 10 and descent 3, this is 3.5 + 10 = 13.5, floored to 13 to
    // stay on a whole pixel.
    return std::floor(r.top + (r.Height() + 1 - textHeight) / 2 + std::ceil(fh.ascent));
}

}  // namespace look
