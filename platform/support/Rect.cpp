/*
 * Works on inclusive edges, so rectangles that share only an edge still intersect. The in-place
 * operations return the rectangle itself for chaining, and the Copy forms run them on a temporary.
 */
#include "Rect.h"

#include <algorithm>
#include <cmath>

// A fractional width rounds up: edges 0 and 9.5 give 10, while 0 and 9 give 9.
int32_t BRect::IntegerWidth() const { return int32_t(std::ceil(right - left)); }
int32_t BRect::IntegerHeight() const { return int32_t(std::ceil(bottom - top)); }

bool BRect::Contains(BPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }

// An invalid rectangle neither contains another nor is contained.
bool BRect::Contains(const BRect& r) const {
    return IsValid() && r.IsValid() && r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

bool BRect::Intersects(const BRect& r) const {
    return IsValid() && r.IsValid() && std::max(left, r.left) <= std::min(right, r.right) &&
           std::max(top, r.top) <= std::min(bottom, r.bottom);
}

// Too large an inset makes the rectangle invalid: (0, 0, 9, 9) inset by 5 becomes (5, 5, 4, 4).
BRect& BRect::InsetBy(double dx, double dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
}

BRect& BRect::OffsetBy(double dx, double dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
}

BRect& BRect::OffsetTo(double x, double y) {
    // Right and bottom move first, because their shift is computed from the old left and top.
    right += x - left;
    bottom += y - top;
    left = x;
    top = y;
    return *this;
}

BRect BRect::InsetByCopy(double dx, double dy) const { return BRect(*this).InsetBy(dx, dy); }
BRect BRect::OffsetByCopy(double dx, double dy) const { return BRect(*this).OffsetBy(dx, dy); }
BRect BRect::OffsetToCopy(double x, double y) const { return BRect(*this).OffsetTo(x, y); }

// Operands that do not meet give an invalid result: x ranges 0 to 9 and 20 to 29 yield left 20,
// right 9.
BRect BRect::operator&(const BRect& r) const {
    return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom));
}

// An invalid operand stands for "nothing", so accumulating a union from a
// default-constructed rectangle gives the union of what was added.
BRect BRect::operator|(const BRect& r) const {
    if (!IsValid()) return r;
    if (!r.IsValid()) return *this;
    return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom));
}

bool BRect::operator==(const BRect& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}
