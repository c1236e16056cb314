// The text column: the same bytes as the hex column, 16 a line, drawn as
// characters on a fixed grid of cells, plainly or with UTF-8 sequences
// shown as characters. Display only; the data pane drives its selection.
#pragma once

#include <Region.h>
#include <View.h>

#include "Metrics.h"

class Document;

class TextPane : public BView {
public:
    TextPane(Document* document, Metrics* metrics, int32 height);
    ~TextPane() override;

    void Draw(BRect updateRect) override;
    void WindowActivated(bool active) override;

    void UpdateFont();
    // start < end, both within 0..length (the data pane clamps and orders).
    void Select(int64 start, int64 end);
    void Unselect();
    void HighlightRegion(BRegion* region);
    void UnhighlightRegion(BRegion* region);
    void IndexToRegion(BRegion* region, int64 start, int64 end) const;
    BPoint IndexToPoint(int64 index, int32 corner) const;
    int64 PointToLine(BPoint point) const;
    void UpdateBelowPoint(BPoint point);
    // Whether UTF-8 sequences are drawn as the characters they encode.
    void SetUtf8Correction(bool on);
    bool Utf8Correction() const { return utf8Correction; }

    Metrics* metrics;    // not owned; textFont, ascent and lineHeight read at each use
    Document* document;  // not owned
    int32 charWidth;     // cell width: "W" in textFont, truncated
    bool windowActive;
    bool selected;
    BRegion selectionRegion;  // cells of the mirrored selection, in pane coordinates

private:
    bool utf8Correction;
    void InvalidateRegion(const BRegion& region);
    // Draws the cell of column c from the line buffer; `available` is how
    // many buffer bytes are document bytes.
    void DrawCell(const unsigned char* buffer, int32 c, int32 available);
    void DrawUndrawableMark();
};
