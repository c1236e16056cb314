#include <Box.h>

#include <cmath>

#include "ControlLook.h"

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags), boxBorder(border) {}

BBox::~BBox() = default;

void BBox::SetBorder(border_style style) {
    if (style == boxBorder) return;
    boxBorder = style;
    Invalidate();
}

border_style BBox::Border() const { return boxBorder; }

void BBox::SetLabel(const char* text) {
    boxLabel = text ? text : "";
    Invalidate();
}

const char* BBox::Label() const { return boxLabel.empty() ? nullptr : boxLabel.c_str(); }

void BBox::Draw(BRect /*updateRect*/) {
    BRect r = Bounds();
    const rgb_color saved = HighColor();
    const rgb_color dark = look::tint(ViewColor(), 0.6f);

    // With a label the frame's top edge runs through the middle of the text.
    float labelBaseline = 0;
    if (!boxLabel.empty()) {
        font_height fh;
        GetFontHeight(&fh);
        labelBaseline = std::ceil(fh.ascent);
        r.top = std::floor((std::ceil(fh.ascent) + std::ceil(fh.descent)) / 2);
    }

    switch (boxBorder) {
    case B_PLAIN_BORDER:
        SetHighColor(dark);
        StrokeRect(r);
        break;
    case B_FANCY_BORDER:
        // An etched groove: a light frame offset by one pixel under a dark one.
        SetHighColor(look::kLight);
        StrokeRect(BRect(r.left + 1, r.top + 1, r.right, r.bottom));
        SetHighColor(dark);
        StrokeRect(BRect(r.left, r.top, r.right - 1, r.bottom - 1));
        break;
    case B_NO_BORDER:
        break;
    }

    if (!boxLabel.empty()) {
        const float x = 10;
        const float width = StringWidth(boxLabel.c_str());
        SetHighColor(ViewColor());
        FillRect(BRect(x - 2, 0, x + width + 1, labelBaseline + 2));
        SetHighColor(look::kText);
        DrawString(boxLabel.c_str(), BPoint(x, labelBaseline));
    }
    SetHighColor(saved);
}

void BBox::FrameResized(float /*newWidth*/, float /*newHeight*/) {
    // The border follows the edges: redraw all of it, not only the new area.
    Invalidate();
}
