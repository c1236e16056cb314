// The offset column left of the hex column: labels every line with the
// offset of its first byte ("%08X:"). Scrolls with the other columns.
#pragma once

#include <View.h>

#include "Metrics.h"

class Document;

class OffsetPane : public BView {
public:
    OffsetPane(Document* document, Metrics* metrics, int32 height);
    ~OffsetPane() override;

    void Draw(BRect updateRect) override;

    void UpdateBelowPoint(BPoint point);
    int64 PointToLine(BPoint point) const;

    Metrics* metrics;    // not owned
    Document* document;  // not owned

private:
    // The line under y, clamped to the last labelled line (length / 16).
    int64 LineAt(double y) const;
};
