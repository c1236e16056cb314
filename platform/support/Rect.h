// A rectangle with inclusive edges: (0, 0, 9, 9) covers 10 x 10 pixels, and
// Width() is right - left, so 9 for it. Invalid when right < left or bottom < top.
#pragma once

#include <cstdint>

#include "Point.h"

// Holds four edges that callers may write directly, so nothing keeps them in order: validity is
// asked for with IsValid, not enforced by the constructors or Set. The queries leave the rectangle
// alone, the plain modifiers change it, and the Copy forms and operators return a new one.
class BRect {
public:
    double left = 0;
    double top = 0;
    // Right and bottom of -1 make a default rectangle invalid, so it can serve as the empty start
    // of a union.
    double right = -1;
    double bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

    void Set(double l, double t, double r, double b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    BPoint LeftTop() const { return BPoint(left, top); }
    BPoint RightBottom() const { return BPoint(right, bottom); }
    BPoint LeftBottom() const { return BPoint(left, bottom); }
    BPoint RightTop() const { return BPoint(right, top); }

    // A single pixel has width 0, and a default rectangle has width -1.
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    int32_t IntegerWidth() const;   // ceil(right - left)
    int32_t IntegerHeight() const;  // ceil(bottom - top)

    // Equal edges are valid, since they still cover one column or row.
    bool IsValid() const { return left <= right && top <= bottom; }
    bool Contains(BPoint p) const;
    bool Contains(const BRect& r) const;
    bool Intersects(const BRect& r) const;

    BRect& InsetBy(double dx, double dy);
    BRect& OffsetBy(double dx, double dy);
    BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
    BRect& OffsetTo(double x, double y);
    BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
    BRect InsetByCopy(double dx, double dy) const;
    BRect OffsetByCopy(double dx, double dy) const;
    BRect OffsetToCopy(double x, double y) const;

    BRect operator&(const BRect& r) const;  // intersection
    BRect operator|(const BRect& r) const;  // smallest rectangle holding both
    bool operator==(const BRect& r) const;
    bool operator!=(const BRect& r) const { return !(*this == r); }
};
