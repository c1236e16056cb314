// The offset column left of the hex column: labels every line with the
// offset of its first byte ("%08X:"). Scrolls with the other columns.
#pragma once

#include <View.h>

#include "Metrics.h"

class HEData;

class OffsetPane : public BView {
public:
    OffsetPane(HEData* document, Metrics* metrics, int32 height);
    ~OffsetPane() override;

    void Draw(BRect updateRect) override;

    void UpdateBelowPoint(BPoint point);
    int32 PointToLine(BPoint point) const;

    Metrics* metrics;  // not owned
    HEData* document;  // not owned

private:
    // The line under y, clamped to the last labelled line (length / 16).
    int32 LineAt(double y) const;
};
