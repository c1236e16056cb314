// Construction, cell geometry, drawing, the caret and scrolling.
#include "DataPane.h"

#include <Clipboard.h>

#include <cmath>

#include <Application.h>
#include <Document.h>
#include <Window.h>

#include "CommandCodes.h"
#include "OffsetPane.h"
#include "StatusPane.h"
#include "ScrollGeometry.h"
#include "SyncScrollBar.h"
#include "TextPane.h"

DataPane::DataPane(Document* doc, Metrics* m, int32 height, int32 groupSize)
    : BView(BRect(0, 0, 100, 100), "datapane", B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW | B_PULSE_NEEDED | B_FRAME_EVENTS),
      metrics(m),
      document(doc),
      scrollBar(nullptr),
      offsetPane(nullptr),
      textPane(nullptr),
      statusPane(nullptr),
      menuBar(nullptr),
      undoItem(nullptr),
      pendingDigit(0),
      charWidth(0),
      spacing(groupSize),
      charsPerLine(0),
      windowActive(false),
      trackingMouse(false),
      modified(false),
      replaceEnabled(false) {
    SetFont(metrics->hexFont, B_FONT_ALL);
    charWidth = int32(StringWidth("W"));
    ResizeTo(100, double(height - 1));
    SetSpacing(groupSize);
}

DataPane::~DataPane() {
    // A read still going on has nobody to answer.
    if (pasteRead != 0 && be_clipboard != nullptr) be_clipboard->CancelRead(pasteRead);
}

void DataPane::SetCompanions(OffsetPane* offset, TextPane* text, StatusPane* status, SyncScrollBar* bar) {
    offsetPane = offset;
    textPane = text;
    statusPane = status;
    scrollBar = bar;
}

void DataPane::AttachedToWindow() { MakeFocus(true); }

void DataPane::SetSpacing(int32 groupSize) {
    document->SetSpacing(groupSize);
    spacing = groupSize;
    int32 h = Bounds().IntegerHeight();
    charsPerLine = kBytesPerLine / spacing + 31;
    // Exactly as wide as one line of cells.
    ResizeTo(double(charsPerLine * charWidth + 3), double(h));
    if (state.hasSelection) Select(state.selectionStart, state.selectionEnd);
}

// --- Cell geometry -----------------------------------------------------------
// Byte i sits in line i / 16, column c = i % 16, at character cell
// 2c + c / spacing; the line's text starts at x = 4. A byte that ends a group
// owns the separator cell after it, except at the end of a line.

BPoint DataPane::IndexToPoint(int64 index, int32 corner) const {
    int64 length = document->Length();
    if (length == 0 || index < 0)
        index = 0;
    else if (index > length)
        index = length;
    int64 line = index / kBytesPerLine;
    int32 c = int32(index % kBytesPerLine);
    int64 lh = metrics->lineHeight;
    if (corner == 0) return BPoint(double(4 + charWidth * (2 * c + c / spacing)), double(line * lh));
    int32 endCell = c == kBytesPerLine - 1 ? charsPerLine : 2 * (c + 1) + (c + 1) / spacing;
    return BPoint(double(3 + charWidth * endCell), double((line + 1) * lh - 1));
}

int64 DataPane::PointToIndex(BPoint point) const {
    int64 length = document->Length();
    if (length == 0) return 0;
    double x = point.x < 0 ? 0 : point.x;
    double y = point.y < 0 ? 0 : point.y;
    int64 line = int64(y) / metrics->lineHeight;
    // Hit testing counts cells from x = 0, not from the 4-pixel margin.
    int32 col = int32(x / charWidth);
    int32 groupCells = 2 * spacing + 1;
    int32 g = col / groupCells;
    int32 r = col % groupCells;
    if (r == 2 * spacing) r = 2 * spacing - 1;  // the separator belongs to the group's last byte
    // Past the line's last group: that line's last byte.
    if (g >= kBytesPerLine / spacing) {
        g = kBytesPerLine / spacing - 1;
        r = 2 * spacing - 1;
    }
    int64 index = line * kBytesPerLine + spacing * g + r / 2;
    return index > length ? length : index;
}

int64 DataPane::PointToNearestIndex(BPoint point, int32* atLineEnd) const {
    *atLineEnd = 0;
    int64 index = PointToIndex(point);
    if (index == document->Length()) return index;
    BPoint p0 = IndexToPoint(index, 0);
    BPoint p1 = IndexToPoint(index, 1);
    if (point.x - p0.x > p1.x - point.x) {
        // Right half of the cell; a tie goes to the left boundary.
        if (index % kBytesPerLine == kBytesPerLine - 1) *atLineEnd = 1;
        return index + 1;
    }
    return index;
}

void DataPane::RectToIndex(BRect rect, int64* first, int64* last) const {
    *first = PointToIndex(rect.LeftTop());
    *last = PointToIndex(rect.RightBottom());
}

void DataPane::IndexToRegion(BRegion* region, int64 start, int64 end) const {
    if (end > document->Length()) end = document->Length();
    region->MakeEmpty();
    if (start >= end || end == 0) return;
    end--;  // the last byte included
    int64 a = start / kBytesPerLine;
    int64 b = end / kBytesPerLine;
    if (a == b) {
        region->Set(BRect(IndexToPoint(start, 0), IndexToPoint(end, 1)));
        return;
    }
    region->Set(BRect(IndexToPoint(start, 0), IndexToPoint(kBytesPerLine * (a + 1) - 1, 1)));
    if (b - a > 1) {
        // The full lines between form one rectangle.
        region->Include(BRect(IndexToPoint(kBytesPerLine * (a + 1), 0), IndexToPoint(kBytesPerLine * b - 1, 1)));
    }
    region->Include(BRect(IndexToPoint(kBytesPerLine * b, 0), IndexToPoint(end, 1)));
}

BRect DataPane::CaretRect() const {
    int64 lh = metrics->lineHeight;
    // The line-end position exists only for a caret on a line boundary
    // after the first byte; elsewhere the flag would draw it off its place.
    if (state.caretAtLineEnd && state.caretIndex > 0 && state.caretIndex % kBytesPerLine == 0) {
        BPoint p = IndexToPoint(state.caretIndex - 1, 1);
        return BRect(p.x, p.y - lh + 1, p.x, p.y);
    }
    BPoint p = IndexToPoint(state.caretIndex, 0);
    return BRect(p.x, p.y, p.x, p.y + lh - 1);
}

// --- Drawing -------------------------------------------------------------------

void DataPane::Draw(BRect updateRect) {
    int64 first, last;
    RectToIndex(updateRect, &first, &last);
    DrawByLine(first / kBytesPerLine, last / kBytesPerLine);
    if (!windowActive) return;
    if (state.hasSelection) {
        // Only the part inside the update: the platform erased exactly that.
        BRegion region(updateRect);
        region.IntersectWith(state.selectionRegion);
        HighlightRegion(&region);
    } else if (state.caretShown) {
        BRect r = CaretRect() & updateRect;
        if (r.IsValid()) {
            drawing_mode mode = DrawingMode();
            SetDrawingMode(B_OP_INVERT);
            StrokeLine(r.LeftTop(), r.RightBottom(), B_SOLID_HIGH);
            SetDrawingMode(mode);
        }
    }
}

void DataPane::DrawByLine(int64 first, int64 last) {
    int64 length = document->Length();
    if (length == 0) return;
    if (last > (length - 1) / kBytesPerLine) last = (length - 1) / kBytesPerLine;
    // One line of text: 32 digits and at most 16 group spaces.
    unsigned char buffer[3 * kBytesPerLine + 1];
    int64 lh = metrics->lineHeight;
    for (int64 line = first; line <= last; line++) {
        document->GetHexString(line * kBytesPerLine, kBytesPerLine, buffer);
        MovePenTo(4.0, double(line * lh + metrics->ascent));
        DrawString(reinterpret_cast<const char*>(buffer));
    }
}

void DataPane::DrawRegion(BRegion* region) {
    int32 count = region->CountRects();
    for (int32 i = 0; i < count; i++)
        Draw(region->RectAt(i));
}

void DataPane::HighlightRegion(BRegion* region) {
    // Inverting twice restores the pixels, which is how a highlight goes away.
    int32 count = region->CountRects();
    for (int32 i = 0; i < count; i++)
        InvertRect(region->RectAt(i));
}

void DataPane::InvertCaret() {
    drawing_mode mode = DrawingMode();
    SetDrawingMode(B_OP_INVERT);
    BRect r = CaretRect();
    StrokeLine(r.LeftTop(), r.RightBottom(), B_SOLID_HIGH);
    SetDrawingMode(mode);
    state.caretShown = !state.caretShown;
}

// The caret is on screen only in the active window and never beside a
// selection; these keep caretShown equal to what the screen shows.
void DataPane::HideCaret() {
    if (state.caretShown && !state.hasSelection) InvertCaret();
}

void DataPane::ShowCaret() {
    if (!state.caretShown && !state.hasSelection && windowActive) InvertCaret();
}

void DataPane::Pulse() {
    if (!state.hasSelection && windowActive) InvertCaret();
}

void DataPane::WindowActivated(bool active) {
    if (active == windowActive) return;
    windowActive = active;
    // The Find panel serves the active window: its Replace buttons take
    // this pane's state now, since DisableReplace reports only changes.
    if (active && be_app != nullptr) be_app->PostMessage(replaceEnabled ? kEnableReplace : kDisableReplace);
    if (state.hasSelection) {
        HighlightRegion(&state.selectionRegion);
    } else if (active) {
        if (!state.caretShown) InvertCaret();
    } else if (state.caretShown) {
        InvertCaret();
    }
}

// --- Scrolling -----------------------------------------------------------------

void DataPane::SetScrollBarParam() {
    // Offsets past 4 GiB need more digits: the offset column widens, the
    // status line follows, and the window lays its panes out again.
    if (offsetPane != nullptr && offsetPane->FitLength(document->Length()) && Window() != nullptr)
        Window()->PostMessage(kLayoutChanged);
    if (statusPane != nullptr && offsetPane != nullptr) statusPane->SetDigits(offsetPane->Digits());
    if (scrollBar == nullptr) return;
    ScrollGeometry geometry(metrics->lineHeight, Bounds());
    ScrollGeometry::Range range = geometry.RangeFor(document->Length());
    if (!range.scrolls) {
        scrollBar->SetRange(0, 0);
        return;
    }
    scrollBar->SetRange(0, range.maximum);
    scrollBar->SetProportion(range.proportion);
    scrollBar->SetSteps(geometry.LineStep(), geometry.PageStep());
}

void DataPane::FrameResized(float, float) { SetScrollBarParam(); }

void DataPane::FullUpdate() {
    SetScrollBarParam();
    if (state.hasSelection)
        Select(state.selectionStart, state.selectionEnd);  // rebuilds the region for the new line height
    Invalidate();
}

void DataPane::ScrollToSelection() {
    if (!state.hasSelection || scrollBar == nullptr) return;
    BRect bounds = Bounds();
    ScrollGeometry geometry(metrics->lineHeight, bounds);
    if (geometry.InView(bounds.top, state.selectionStart, state.selectionEnd)) return;
    scrollBar->SetValue(geometry.ThirdDown(state.selectionStart));
}

void DataPane::UpdateBelowPoint(BPoint point) {
    BRect r = Bounds();
    r.top = point.y;
    Invalidate(r);
}

void DataPane::UpdateAllPanes(BPoint where) {
    if (offsetPane != nullptr) offsetPane->UpdateBelowPoint(where);
    UpdateBelowPoint(where);
    if (textPane != nullptr) textPane->UpdateBelowPoint(where);
}
