// A set of pixels as a list of disjoint rectangles with inclusive integer edges.
#pragma once

#include <vector>

#include "Rect.h"
#include "SupportDefs.h"

class BRegion {
public:
    BRegion() = default;
    explicit BRegion(const BRect& r);

    void Set(const BRect& r);
    void MakeEmpty();
    void Include(const BRect& r);
    void Include(const BRegion& r);
    void Exclude(const BRect& r);
    void Exclude(const BRegion& r);
    void IntersectWith(const BRegion& r);
    void OffsetBy(double dx, double dy);

    int32 CountRects() const;
    BRect RectAt(int32 index) const;
    bool Contains(BPoint p) const;
    bool Intersects(const BRect& r) const;
    BRect Frame() const;  // bounding box; invalid when empty

private:
    // Pixel rectangle with exclusive right and bottom edges, for the arithmetic.
    // 64 bits: a long document's areas in its panes' own coordinates pass 2^31.
    struct Box {
        int64 left, top, right, bottom;
    };
    enum class Op { Union, Intersection, Difference };
    static Box ToBox(const BRect& r);
    static std::vector<Box> Combine(const std::vector<Box>& a, const std::vector<Box>& b, Op op);

    // Disjoint, in bands from top to bottom, each band sorted left to right and
    // merged with an identical band below it: one canonical list for a pixel set.
    std::vector<Box> boxes;
};
