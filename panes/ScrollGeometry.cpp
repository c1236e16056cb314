#include "ScrollGeometry.h"

#include <cmath>

#include "Metrics.h"

ScrollGeometry::ScrollGeometry(int32 lh, BRect bounds)
    : lineHeight(lh), visible(int64(bounds.IntegerHeight()) + 1), height(bounds.Height()) {}

ScrollGeometry::Range ScrollGeometry::RangeFor(int64 length) const {
    // 64 bits: the rows of a document near the size limit pass 2^31.
    int64 total = (length / kBytesPerLine + 1) * lineHeight;
    if (total <= visible) return Range{false, 0, 0};
    return Range{true, double(total - visible), double(visible) / double(total)};
}

int64 ScrollGeometry::LineTop(int64 index) const { return index / kBytesPerLine * lineHeight; }

int64 ScrollGeometry::LineBottom(int64 end) const { return (end / kBytesPerLine + 1) * lineHeight - 1; }

void ScrollGeometry::RowsInView(double value, int64* first, int64* last) const {
    // Rows are exact in double, so whole rows compare as the view's bounds do.
    *first = int64(std::ceil(value));
    *last = int64(std::floor(value + height));
}

bool ScrollGeometry::InView(double value, int64 start, int64 end) const {
    int64 first, last;
    RowsInView(value, &first, &last);
    return LineTop(start) >= first && LineBottom(end) <= last;
}

double ScrollGeometry::ThirdDown(int64 index) const { return double(LineTop(index)) - double((visible - 1) / 3); }
