/*
 * Does set arithmetic on pixels. Rectangles enter through ToBox, which makes their right and
 * bottom edges exclusive, and leave through RectAt, which makes them inclusive again. Including,
 * excluding and intersecting all go through Combine, which builds a fresh list, so a region may
 * safely be its own operand.
 */
#include "Region.h"

#include <algorithm>
#include <cmath>

namespace {

// Edges are clamped far beyond any real coordinate, so that converting them
// to whole pixels is defined for every rectangle.
int64 whole_pixel(double edge) {
    // 2^62 is exact in a double and leaves room in 64 bits for the 1 that ToBox adds.
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    return int64(std::clamp(edge, -kLimit, kLimit));
}

}  // namespace

// Fractional edges are widened to whole pixels: a rectangle covers every pixel it touches.
BRegion::Box BRegion::ToBox(const BRect& r) {
    // The + 1 turns an inclusive edge into an exclusive one: right 9 becomes 10, and right 9.5 is
    // widened to 10 and becomes 11.
    return Box{whole_pixel(std::floor(r.left)), whole_pixel(std::floor(r.top)), whole_pixel(std::ceil(r.right)) + 1,
               whole_pixel(std::ceil(r.bottom)) + 1};
}

// Sweeps the horizontal bands between all top and bottom edges; in each band the
// covered x intervals of both sides are combined by op. Quadratic in the number of
// rectangles, which stays small for update regions.
std::vector<BRegion::Box> BRegion::Combine(const std::vector<Box>& a, const std::vector<Box>& b, Op op) {
    std::vector<int64> ys;
    for (const Box& r : a)
        ys.insert(ys.end(), {r.top, r.bottom});
    for (const Box& r : b)
        ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    // Repeated heights would otherwise produce bands of no height.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    struct Edge {
        int64 x;
        int side;   // 0: a, 1: b
        int delta;  // +1 opening, -1 closing
    };
    std::vector<Box> out;
    std::vector<Edge> edges;
    // The boxes of the last band that produced some, as a range of indices into out. It starts
    // empty, so the first band finds nothing to merge with.
    size_t previousBandStart = 0, previousBandEnd = 0;
    for (size_t i = 0; i + 1 < ys.size(); i++) {
        // No box starts or ends between two neighbouring heights, so each box either spans the
        // whole band or misses it.
        int64 y0 = ys[i], y1 = ys[i + 1];
        edges.clear();
        for (const Box& r : a)
            if (r.top <= y0 && r.bottom >= y1) edges.insert(edges.end(), {{r.left, 0, 1}, {r.right, 0, -1}});
        for (const Box& r : b)
            if (r.top <= y0 && r.bottom >= y1) edges.insert(edges.end(), {{r.left, 1, 1}, {r.right, 1, -1}});
        // The order among edges at the same x does not matter, because the loop below applies all
        // of them before it decides anything.
        std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.x < r.x; });

        size_t bandStart = out.size();
        int count[2] = {0, 0};
        bool inside = false;
        int64 openedAt = 0;
        for (size_t e = 0; e < edges.size();) {
            // Taking all edges at one x together joins touching boxes: in a union of 0 to 5 and 5
            // to 10, the count at 5 drops and rises again, so one interval 0 to 10 comes out.
            int64 x = edges[e].x;
            for (; e < edges.size() && edges[e].x == x; e++)
                count[edges[e].side] += edges[e].delta;
            bool inA = count[0] > 0, inB = count[1] > 0;
            // For a difference with a from 0 to 10 and b from 3 to 5, the state turns on at 0, off
            // at 3, on at 5 and off at 10, which gives 0 to 3 and 5 to 10.
            bool now = op == Op::Union ? (inA || inB) : op == Op::Intersection ? (inA && inB) : (inA && !inB);
            if (now && !inside) openedAt = x;
            if (!now && inside) out.push_back(Box{openedAt, y0, x, y1});
            inside = now;
        }

        // Merge with the band just above when it touches and has the same intervals.
        size_t bandSize = out.size() - bandStart;
        bool same = bandSize > 0 && bandSize == previousBandEnd - previousBandStart &&
                    out[previousBandStart].bottom == y0;
        for (size_t k = 0; same && k < bandSize; k++)
            same = out[previousBandStart + k].left == out[bandStart + k].left &&
                   out[previousBandStart + k].right == out[bandStart + k].right;
        if (same) {
            // The band above grows down over this one, whose boxes are dropped. The previous range
            // stays as it is, so a whole run of equal bands collapses into one.
            for (size_t k = 0; k < bandSize; k++)
                out[previousBandStart + k].bottom = y1;
            out.resize(bandStart);
        } else if (bandSize > 0) {
            // An empty band leaves the previous range alone; the check of its bottom against y0
            // then prevents a merge across the gap.
            previousBandStart = bandStart;
            previousBandEnd = out.size();
        }
    }
    return out;
}

BRegion::BRegion(const BRect& r) { Set(r); }

void BRegion::Set(const BRect& r) {
    boxes.clear();
    // An invalid rectangle leaves the region empty.
    if (r.IsValid()) boxes.push_back(ToBox(r));
}

void BRegion::MakeEmpty() { boxes.clear(); }

void BRegion::Include(const BRect& r) {
    if (r.IsValid()) boxes = Combine(boxes, {ToBox(r)}, Op::Union);
}

void BRegion::Include(const BRegion& r) { boxes = Combine(boxes, r.boxes, Op::Union); }

void BRegion::Exclude(const BRect& r) {
    if (r.IsValid()) boxes = Combine(boxes, {ToBox(r)}, Op::Difference);
}

void BRegion::Exclude(const BRegion& r) { boxes = Combine(boxes, r.boxes, Op::Difference); }

void BRegion::IntersectWith(const BRegion& r) { boxes = Combine(boxes, r.boxes, Op::Intersection); }

void BRegion::OffsetBy(double dx, double dy) {
    // The offset is rounded to whole pixels, so a shift of 0.4 moves nothing. All boxes move
    // alike, which keeps them disjoint and in order.
    int64 ix = whole_pixel(std::round(dx)), iy = whole_pixel(std::round(dy));
    for (Box& b : boxes) {
        b.left += ix;
        b.right += ix;
        b.top += iy;
        b.bottom += iy;
    }
}

int32 BRegion::CountRects() const { return int32(boxes.size()); }

BRect BRegion::RectAt(int32 index) const {
    // An index out of range gives the invalid default rectangle.
    if (index < 0 || index >= CountRects()) return BRect();
    const Box& b = boxes[index];
    return BRect(double(b.left), double(b.top), double(b.right - 1), double(b.bottom - 1));
}

bool BRegion::Contains(BPoint p) const {
    for (int32 i = 0; i < CountRects(); i++)
        if (RectAt(i).Contains(p)) return true;
    return false;
}

bool BRegion::Intersects(const BRect& r) const {
    for (int32 i = 0; i < CountRects(); i++)
        if (RectAt(i).Intersects(r)) return true;
    return false;
}

BRect BRegion::Frame() const {
    // Starts out invalid, which the union ignores, so an empty region has an invalid frame.
    BRect frame;
    for (int32 i = 0; i < CountRects(); i++)
        frame = frame | RectAt(i);
    return frame;
}
