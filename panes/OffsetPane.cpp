#include "OffsetPane.h"

#include <cstdio>
#include <string>

#include <Document.h>

OffsetPane::OffsetPane(Document* doc, Metrics* m, int32 height)
    : BView(BRect(0, 0, 100, 100), "offsetpane", B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW), metrics(m), document(doc) {
    SetFont(metrics->hexFont, B_FONT_ALL);
    ResizeTo(int32(StringWidth("FFFFFFFF:")) + 1, height - 1);
    FitLength(document->Length());
}

int32 OffsetPane::DigitsFor(int64 length) {
    uint64 last = uint64(length / kBytesPerLine * kBytesPerLine);
    int32 n = 8;
    while (n < 16 && (last >> (4 * n)) != 0)
        n++;
    return n;
}

bool OffsetPane::FitLength(int64 length) {
    int32 wanted = DigitsFor(length);
    if (wanted == digits) return false;
    digits = wanted;
    std::string widest(size_t(digits), 'F');
    widest += ':';
    ResizeTo(int32(StringWidth(widest.c_str())) + 1, Bounds().IntegerHeight());
    Invalidate();
    return true;
}

OffsetPane::~OffsetPane() = default;

int64 OffsetPane::LineAt(double y) const {
    int64 n = document->Length();
    if (n == 0 || y <= 0) return 0;
    // Whole rows divided exactly: a line's last row never rounds into the next.
    int64 line = int64(y) / metrics->lineHeight;
    return line < n / kBytesPerLine ? line : n / kBytesPerLine;
}

void OffsetPane::Draw(BRect updateRect) {
    // The last labelled line is length / 16: the append line of a document
    // that ends on a line boundary has its label too, and an empty document
    // shows the label of line 0.
    int64 first = LineAt(updateRect.top);
    int64 last = LineAt(updateRect.bottom);
    char label[24];
    for (int64 line = first; line <= last; line++) {
        snprintf(label, sizeof label, "%0*llX:", int(digits), (unsigned long long)(line * kBytesPerLine));
        MovePenTo(2, double(line * metrics->lineHeight + metrics->ascent));
        DrawString(label);
    }
}

void OffsetPane::UpdateBelowPoint(BPoint point) {
    BRect r = Bounds();
    r.top = point.y;
    Invalidate(r);
}

int64 OffsetPane::PointToLine(BPoint point) const { return LineAt(point.y); }
