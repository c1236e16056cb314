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
    // Hex digits of the labels: as many as the last label of a document of
    // `length` bytes needs, never fewer than 8. Returns whether the pane's
    // width changed (the window lays its panes out again).
    bool FitLength(int64 length);
    int32 Digits() const { return digits; }
    // The digits a document of `length` bytes labels its lines with.
    static int32 DigitsFor(int64 length);
    int64 PointToLine(BPoint point) const;

    Metrics* metrics;    // not owned
    Document* document;  // not owned

private:
    int32 digits = 8;
    // The line under y, clamped to the last labelled line (length / 16).
    int64 LineAt(double y) const;
};
