/*
 * Works out the scroll range, and whether a byte range is wholly visible, from pixel rows alone.
 */
#include "ScrollGeometry.h"

ScrollGeometry::ScrollGeometry(int32 lh, BRect bounds)
    : lineHeight(lh), visible(int64(bounds.IntegerHeight()) + 1), height(bounds.Height()) {}

ScrollGeometry::Range ScrollGeometry::RangeFor(int64 length) const {
    // 64 bits: the rows of a document near the size limit pass 2^31.
    int64 total = (length / kBytesPerLine + 1) * lineHeight;
    // At 10 rows a line, 32 bytes take 3 lines, 30 rows; a 20-row page scrolls to 10.
    if (total <= visible) return Range{false, 0, 0};
    return Range{true, double(total - visible), double(visible) / double(total)};
}

bool ScrollGeometry::InView(double value, int64 start, int64 end) const {
    int64 first, last;
    RowsInView(value, &first, &last);
    return LineTop(start) >= first && LineBottom(end) <= last;
}
