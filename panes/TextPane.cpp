#include "TextPane.h"

#include <Document.h>
#include <Utf8.h>

namespace {

// Shown, in its own cell, for a byte or sequence that cannot be drawn as a
// character: a lone byte 0x80-0xFF, a malformed UTF-8 sequence, or one cut
// short by the end of the document. A middle dot in grey reads as "no
// character here" without filling a binary file's column with ink, and sits
// apart from '.', which is black and on the baseline. The grey stays darker
// than the selection's highlight, so a selected mark still shows.
const char* const kUndrawableMark = "\xC2\xB7";
const rgb_color kUndrawableColor = {150, 150, 150, 255};

}  // namespace

TextPane::TextPane(Document* doc, Metrics* m, int32 height)
    : BView(BRect(0, 0, 100, 100), "textpane", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW),
      metrics(m),
      document(doc),
      charWidth(0),
      windowActive(false),
      selected(false),
      utf8Correction(false) {
    ResizeTo(100, double(height - 1));
    UpdateFont();
}

TextPane::~TextPane() = default;

void TextPane::UpdateFont() {
    int32 h = Bounds().IntegerHeight();
    SetFont(metrics->textFont, B_FONT_ALL);
    charWidth = int32(StringWidth("W"));
    ResizeTo(double(kBytesPerLine * charWidth + 11), double(h));
    Invalidate();
}

void TextPane::DrawCell(const unsigned char* buffer, int32 c, int32 available) {
    unsigned char b = buffer[c];
    // A control byte reaches a cell only where it follows a lead byte (the
    // character form turns the others into '.'); it has no glyph, so it
    // shows the same '.' as everywhere else in the column. 0x7F likewise.
    if (b < 0x20 || b == 0x7F) {
        DrawString(".", 1);
        return;
    }
    if (b < 0x7F) {
        DrawChar(char(b));
        return;
    }
    if (!utf8Correction) {
        DrawUndrawableMark();
        return;
    }
    if (platform::utf8_is_continuation(char(b))) {
        DrawString("-", 1);
        return;
    }
    // Two- and three-byte characters are drawn; the platform's one rule of
    // UTF-8 turns away overlong forms, surrogates and sequences cut short.
    const char* character = reinterpret_cast<const char*>(buffer + c);
    platform::Utf8Char decoded = platform::utf8_decode(character, size_t(available - c));
    // A character no installed font has would be drawn as a box wider than
    // the cell; it shows the same mark as a byte that is no character.
    bool drawable = false;
    if (decoded.valid && decoded.length <= 3) metrics->textFont->GetHasGlyphs(character, 1, &drawable);
    if (drawable)
        DrawString(character, decoded.length);
    else
        DrawUndrawableMark();
}

void TextPane::DrawUndrawableMark() {
    SetHighColor(kUndrawableColor);
    DrawString(kUndrawableMark);
    SetHighColor(0, 0, 0, 255);
}

void TextPane::Draw(BRect updateRect) {
    // 16 display bytes, up to 2 that a sequence starting in column 14 or 15
    // pulls from the next line, and the terminator.
    unsigned char buffer[kBytesPerLine + 3];
    int64 n = document->Length();
    if (n == 0) return;
    int64 lh = metrics->lineHeight;
    int64 first = PointToLine(updateRect.LeftTop());
    int64 last = PointToLine(updateRect.RightBottom());
    BRegion cell;  // one cell's area at a time, reused
    for (int64 line = first; line <= last; line++) {
        int64 start = line * kBytesPerLine;
        if (start >= n) break;
        document->GetBytesString(start, kBytesPerLine, buffer);
        int32 available = int32(n - start < kBytesPerLine + 2 ? n - start : kBytesPerLine + 2);
        for (int32 c = 0; c < kBytesPerLine && start + c < n; c++) {
            // Each cell's drawing stays inside the cell: a glyph that overhangs
            // (a combining mark, a wide character, a tall accent) would leave
            // pieces in its neighbours that a repaint of those alone never
            // clears, so partial updates would differ from a full one.
            cell.Set(BRect(double(c * charWidth + 8), double(line * lh), double((c + 1) * charWidth + 7),
                           double((line + 1) * lh - 1)));
            ConstrainClippingRegion(&cell);
            MovePenTo(double(c * charWidth + 8), double(line * lh + metrics->ascent));
            DrawCell(buffer, c, available);
        }
    }
    ConstrainClippingRegion(nullptr);
    if (windowActive && selected) {
        BRegion region(updateRect);
        region.IntersectWith(selectionRegion);
        HighlightRegion(&region);
    }
}

void TextPane::HighlightRegion(BRegion* region) {
    // The per-channel minimum turns the white background light grey and
    // leaves black glyphs black; doing it twice gives the same picture.
    drawing_mode mode = DrawingMode();
    SetDrawingMode(B_OP_MIN);
    SetHighColor(200, 200, 200, 255);
    int32 count = region->CountRects();
    for (int32 i = 0; i < count; i++)
        FillRect(region->RectAt(i), B_SOLID_HIGH);
    SetDrawingMode(mode);
    SetHighColor(0, 0, 0, 255);
}

void TextPane::UnhighlightRegion(BRegion* region) { InvalidateRegion(*region); }

void TextPane::InvalidateRegion(const BRegion& region) {
    int32 count = region.CountRects();
    for (int32 i = 0; i < count; i++)
        Invalidate(region.RectAt(i));
}

void TextPane::IndexToRegion(BRegion* region, int64 start, int64 end) const {
    region->MakeEmpty();
    if (start == end || end == 0) return;
    int64 lh = metrics->lineHeight;
    int64 last = end - 1;
    int64 firstLine = start / kBytesPerLine;
    int64 lastLine = last / kBytesPerLine;
    double lineRight = double(kBytesPerLine * charWidth + 7);
    double left = double((start % kBytesPerLine) * charWidth + 8);
    double right = double((last % kBytesPerLine + 1) * charWidth + 7);
    if (firstLine == lastLine) {
        region->Set(BRect(left, double(firstLine * lh), right, double((firstLine + 1) * lh - 1)));
        return;
    }
    region->Set(BRect(left, double(firstLine * lh), lineRight, double((firstLine + 1) * lh - 1)));
    // The whole lines between are one rectangle, so that the region, and
    // every change of the selection, costs the same at any length.
    if (lastLine - firstLine > 1)
        region->Include(BRect(8, double((firstLine + 1) * lh), lineRight, double(lastLine * lh - 1)));
    region->Include(BRect(8, double(lastLine * lh), right, double((lastLine + 1) * lh - 1)));
}

void TextPane::Select(int64 start, int64 end) {
    if (start == end) {
        Unselect();
        return;
    }
    BRegion region;
    IndexToRegion(&region, start, end);
    if (windowActive) {
        // Repaint only the difference: what left the selection by
        // invalidation, what joined it by painting now.
        BRegion removed(selectionRegion);
        removed.Exclude(region);
        InvalidateRegion(removed);
        BRegion added(region);
        added.Exclude(selectionRegion);
        HighlightRegion(&added);
    }
    selectionRegion = region;
    selected = true;
}

void TextPane::Unselect() {
    if (!selected) return;
    InvalidateRegion(selectionRegion);
    selected = false;
    selectionRegion.MakeEmpty();
}

void TextPane::WindowActivated(bool active) {
    if (active == windowActive) return;
    windowActive = active;
    if (!selected) return;
    if (active)
        HighlightRegion(&selectionRegion);
    else
        InvalidateRegion(selectionRegion);
}

BPoint TextPane::IndexToPoint(int64 index, int32 corner) const {
    int64 line = index / kBytesPerLine;
    int32 column = int32(index % kBytesPerLine);
    int64 lh = metrics->lineHeight;
    if (corner == 0) return BPoint(double(column * charWidth + 8), double(line * lh));
    return BPoint(double((column + 1) * charWidth + 7), double((line + 1) * lh - 1));
}

int64 TextPane::PointToLine(BPoint point) const {
    int64 n = document->Length();
    if (n == 0 || point.y <= 0) return 0;
    int64 line = int64(point.y) / metrics->lineHeight;
    int64 lastLine = (n - 1) / kBytesPerLine;
    return line < lastLine ? line : lastLine;
}

void TextPane::UpdateBelowPoint(BPoint point) {
    BRect r = Bounds();
    r.top = point.y;
    Invalidate(r);
    // A lead byte in the last two cells of the line above takes the rest of
    // its character from this line, so a change here can change those cells.
    int64 lh = metrics->lineHeight;
    if (utf8Correction && point.y >= double(lh))
        Invalidate(BRect(double((kBytesPerLine - 2) * charWidth + 8), point.y - double(lh),
                         double(kBytesPerLine * charWidth + 7), point.y - 1));
}

void TextPane::SetUtf8Correction(bool on) {
    if (on == utf8Correction) return;
    utf8Correction = on;
    Invalidate();
}
