// A point, y downward. Coordinates are doubles so that whole numbers stay
// exact far beyond a float's 2^24: a long document's lines are laid out at
// y = line * lineHeight in a view's own coordinates.
#pragma once

class BPoint {
public:
    double x = 0;
    double y = 0;

    constexpr BPoint() = default;
    constexpr BPoint(double nx, double ny) : x(nx), y(ny) {}
    void Set(double nx, double ny) {
        x = nx;
        y = ny;
    }

    BPoint operator+(const BPoint& p) const { return BPoint(x + p.x, y + p.y); }
    BPoint operator-(const BPoint& p) const { return BPoint(x - p.x, y - p.y); }
    BPoint& operator+=(const BPoint& p) {
        x += p.x;
        y += p.y;
        return *this;
    }
    BPoint& operator-=(const BPoint& p) {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    bool operator==(const BPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const BPoint& p) const { return !(*this == p); }
};

extern const BPoint B_ORIGIN;
