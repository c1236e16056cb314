// The text column: the same bytes as the hex column, 16 a line, drawn as
// characters on a fixed grid of cells, plainly or with UTF-8 sequences
// shown as characters. Display only; the data pane drives its selection.
#pragma once

#include <Region.h>
#include <View.h>

#include "Metrics.h"

class HEData;

class TextPane : public BView {
public:
    TextPane(HEData* document, Metrics* metrics, int32 height);
    ~TextPane() override;

    void Draw(BRect updateRect) override;
    void WindowActivated(bool active) override;

    void UpdateFont();
    // start < end, both within 0..length (the data pane clamps and orders).
    void Select(int32 start, int32 end);
    void Unselect();
    void HighlightRegion(BRegion* region);
    void UnhighlightRegion(BRegion* region);
    void IndexToRegion(BRegion* region, int32 start, int32 end) const;
    BPoint IndexToPoint(int32 index, int32 corner) const;
    int32 PointToLine(BPoint point) const;
    void UpdateBelowPoint(BPoint point);

    Metrics* metrics;  // not owned; textFont, ascent and lineHeight read at each use
    HEData* document;  // not owned
    int32 charWidth;   // cell width: "W" in textFont, truncated
    bool utf8Correction;
    bool windowActive;
    bool selected;
    BRegion selectionRegion;  // cells of the mirrored selection, in pane coordinates

private:
    void InvalidateRegion(const BRegion& region);
    // Draws the cell of column c from the line buffer; `available` is how
    // many buffer bytes are document bytes.
    void DrawCell(const unsigned char* buffer, int32 c, int32 available);
    void DrawUndrawableMark();
};
