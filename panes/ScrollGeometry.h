// How the columns of a document window scroll together: the scroll bar's
// range for a document of a given length, which pixel rows a scroll value
// shows, and the value that puts a line a third of the way down. Values and
// rows are pixel rows from the top of the document. The data pane sets the
// bar from it, and Replace All follows the bar's course with it without
// touching the views.
#pragma once

#include <cmath>

#include <Rect.h>
#include <SupportDefs.h>

#include "Metrics.h"

class ScrollGeometry {
public:
    // bounds: the data pane's bounds (their height is what one page shows).
    ScrollGeometry(int32 lineHeight, BRect bounds);

    struct Range {
        bool scrolls;       // false: everything fits, the range is 0 to 0
        double maximum;     // the largest value: all lines plus the append line, less one page
        double proportion;  // the part of the document in view; set only when it scrolls
    };
    Range RangeFor(int64 length) const;
    double LineStep() const { return double(lineHeight); }
    double PageStep() const { return double(visible); }

    // Top row of the line holding byte `index`, and bottom row of the line
    // holding the position `end` (a range [start, end) spans both). Inline,
    // as the few below: Replace All follows the bar through every match.
    int64 LineTop(int64 index) const { return index / kBytesPerLine * lineHeight; }
    int64 LineBottom(int64 end) const { return (end / kBytesPerLine + 1) * lineHeight - 1; }
    // The whole rows a view scrolled to `value` shows.
    void RowsInView(double value, int64* first, int64* last) const {
        // Rows are exact in double, so whole rows compare as the view's bounds do.
        *first = int64(std::ceil(value));
        *last = int64(std::floor(value + height));
    }
    // Whether [start, end) is entirely in view at `value`.
    bool InView(double value, int64 start, int64 end) const;
    // The value that puts the line of `index` a third of the way down;
    // the caller (or the bar) clamps it into the range.
    double ThirdDown(int64 index) const { return double(LineTop(index)) - double((visible - 1) / 3); }

private:
    int64 lineHeight;
    int64 visible;  // rows in one page
    double height;  // bounds height, as the view measures it
};
