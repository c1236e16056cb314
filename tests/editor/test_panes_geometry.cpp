// Cell geometry of the data pane, the text pane's cells, the column header
// and the status texts: pure functions of the metrics, checked off-window.
#include <cstdio>

#include "OffsetPane.h"
#include "PaneFixture.h"
#include "StatusPane.h"
#include "TagBox.h"
#include "TagPane.h"

using namespace panetest;

namespace {

struct CellRow {
    int32 spacing;
    int32 charsPerLine;
    int32 start[16];  // character cell where each column's digits start
    int32 end[16];    // character cell where each column's cell ends
};

const CellRow kCells[] = {
    {1,
     47,
     {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45},
     {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 47}},
    {2,
     39,
     {0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 30, 32, 35, 37},
     {2, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 30, 32, 35, 37, 39}},
    {4,
     35,
     {0, 2, 4, 6, 9, 11, 13, 15, 18, 20, 22, 24, 27, 29, 31, 33},
     {2, 4, 6, 9, 11, 13, 15, 18, 20, 22, 24, 27, 29, 31, 33, 35}},
};

}  // namespace

TEST(PaneGeometry, CellTableAndWidthForEveryGrouping) {
    for (const CellRow& row : kCells) {
        PaneRig rig(std::string(40, 'x'), row.spacing);
        DataPane* p = rig.pane.get();
        int32 cw = rig.cw(), lh = rig.lh();
        EXPECT_EQ(p->charsPerLine, row.charsPerLine);
        EXPECT_EQ(p->Bounds().Width(), float(row.charsPerLine * cw + 3)) << "spacing " << row.spacing;
        for (int32 c = 0; c < 16; c++) {
            // Line 1, so that y is checked against the line height too.
            BPoint tl = p->IndexToPoint(16 + c, 0), br = p->IndexToPoint(16 + c, 1);
            EXPECT_EQ(tl, BPoint(float(4 + cw * row.start[c]), float(lh))) << row.spacing << "/" << c;
            EXPECT_EQ(br, BPoint(float(3 + cw * row.end[c]), float(2 * lh - 1))) << row.spacing << "/" << c;
        }
    }
}

TEST(PaneGeometry, PointToIndexCountsCellsFromTheLeftEdge) {
    PaneRig rig(std::string(40, 'x'), 2);
    DataPane* p = rig.pane.get();
    float cw = float(rig.cw()), lh = float(rig.lh());
    struct Row {
        float x, y;
        int32 index;
        const char* what;
    } rows[] = {
        {0.5f * cw, lh + 1, 16, "first digit cell of line 1"},
        {3.5f * cw, lh + 1, 17, "second digit of byte 1"},
        {4.5f * cw, lh + 1, 17, "separator after group 0 belongs to byte 1"},
        {5.5f * cw, lh + 1, 18, "first cell of group 1"},
        {38.5f * cw, lh + 1, 31, "last cell of the line"},
        {200 * cw, lh + 1, 31, "right of the last group: the line's last byte"},
        {-20, -20, 0, "negative coordinates"},
        {0.5f * cw, 100 * lh, 40, "below the last line: the length"},
        {30 * cw, 2 * lh + 1, 40, "past the end on the last line"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(p->PointToIndex(BPoint(r.x, r.y)), r.index) << r.what;

    // Byte 9 starts at cell 22, byte 10 at cell 25; the cell of byte 9 ends
    // one pixel left of byte 10's.
    EXPECT_EQ(p->IndexToPoint(9, 0).x, float(4 + 22 * rig.cw()));
    EXPECT_EQ(p->IndexToPoint(10, 0).x, float(4 + 25 * rig.cw()));
    EXPECT_EQ(p->IndexToPoint(9, 1).x + 1, p->IndexToPoint(10, 0).x);
}

TEST(PaneGeometry, EmptyDocumentMapsEverythingToZero) {
    PaneRig rig("");
    DataPane* p = rig.pane.get();
    for (BPoint pt : {BPoint(0, 0), BPoint(300, 5), BPoint(40, 900)})
        EXPECT_EQ(p->PointToIndex(pt), 0);
    EXPECT_EQ(p->IndexToPoint(7, 0), BPoint(4, 0));
    BRegion region;
    p->IndexToRegion(&region, 0, 5);
    EXPECT_EQ(region.CountRects(), 0);
    // The caret line at x = 4 of line 0.
    EXPECT_EQ(p->CaretRect(), BRect(4, 0, 4, float(rig.lh() - 1)));
}

TEST(PaneGeometry, NearestIndexAndTheLineEndOfA32ByteDocument) {
    PaneRig rig(std::string(32, 'x'), 2);
    DataPane* p = rig.pane.get();
    struct Row {
        int32 byte;
        float dx;  // from the centre of the byte's drawn cell
        int32 index, atLineEnd;
    } rows[] = {
        {31, 3, 32, 1},   // right half of the last byte of line 1: end of that line
        {31, -3, 31, 0},  // left half
        {15, 3, 16, 1},   // right half of line 0's last byte
        {5, 3, 6, 0},    {5, -3, 5, 0},
    };
    for (const Row& r : rows) {
        int32 lineEnd = -1;
        EXPECT_EQ(p->PointToNearestIndex(rig.CellCentre(r.byte, r.dx), &lineEnd), r.index) << r.byte << " " << r.dx;
        EXPECT_EQ(lineEnd, r.atLineEnd) << r.byte << " " << r.dx;
    }
    // Index 32 is column 0 of line 2.
    EXPECT_EQ(p->IndexToPoint(32, 0), BPoint(4, float(2 * rig.lh())));
    int32 lineEnd = -1;
    EXPECT_EQ(p->PointToNearestIndex(BPoint(20, float(5 * rig.lh())), &lineEnd), 32);
    EXPECT_EQ(lineEnd, 0);
}

// A click on the exact middle of a byte's cell is a tie between the caret
// positions before and after it; it goes to the one before (the left).
TEST(PaneGeometry, AClickOnACellsMiddleGoesToItsLeftBoundary) {
    for (int32 spacing : {1, 2, 4}) {
        PaneRig rig(std::string(32, 'x'), spacing);
        DataPane* p = rig.pane.get();
        for (int32 byte : {0, spacing - 1, 5, 14}) {
            BPoint middle = rig.CellCentre(byte);
            int32 lineEnd = -1;
            EXPECT_EQ(p->PointToNearestIndex(middle, &lineEnd), byte) << "spacing " << spacing << ", byte " << byte;
            middle.x += 1;
            EXPECT_EQ(p->PointToNearestIndex(middle, &lineEnd), byte + 1) << "spacing " << spacing << ", byte " << byte;
        }
    }
}

TEST(PaneGeometry, RegionsHoldExactlyTheSelectedCells) {
    // Bytes 5..39 span three lines: the rest of line 0, all of line 1 and
    // the start of line 2, in both the hex and the text column.
    PaneRig rig(std::string(48, 'x'), 2);
    TextPane text(rig.doc.get(), &rig.m->metrics, 100);
    BRegion hex, chars;
    rig.pane->IndexToRegion(&hex, 5, 40);
    text.IndexToRegion(&chars, 5, 40);
    EXPECT_EQ(chars.CountRects(), 3);
    for (int32 i = 0; i < 48; i++) {
        bool in = i >= 5 && i < 40;
        EXPECT_EQ(hex.Contains(rig.CellCentre(i)), in) << "hex byte " << i;
        BPoint a = text.IndexToPoint(i, 0), b = text.IndexToPoint(i, 1);
        EXPECT_EQ(chars.Contains(BPoint((a.x + b.x) / 2, (a.y + b.y) / 2)), in) << "text byte " << i;
    }
    // A region is clamped to the length, and an empty range is empty.
    rig.pane->IndexToRegion(&hex, 40, 60);
    EXPECT_TRUE(hex.Contains(rig.CellCentre(47)));
    EXPECT_FALSE(hex.Contains(rig.CellCentre(16 * 3)));
    rig.pane->IndexToRegion(&hex, 7, 7);
    EXPECT_EQ(hex.CountRects(), 0);
}

TEST(PaneGeometry, TextPaneCellsStartEightPixelsIn) {
    PaneRig rig(std::string(33, 'x'));
    TextPane text(rig.doc.get(), &rig.m->metrics, 100);
    int32 cw = text.charWidth, lh = rig.lh();
    EXPECT_EQ(text.Bounds().Width(), float(16 * cw + 11));
    EXPECT_EQ(text.IndexToPoint(17, 0), BPoint(float(cw + 8), float(lh)));
    EXPECT_EQ(text.IndexToPoint(17, 1), BPoint(float(2 * cw + 7), float(2 * lh - 1)));
    // The last line of data is the one the 33rd byte starts.
    EXPECT_EQ(text.PointToLine(BPoint(0, float(50 * lh))), 2);
}

TEST(PaneGeometry, CaretAtALineEnd) {
    PaneRig rig(std::string(40, 'x'), 2);
    DataPane* p = rig.pane.get();
    int32 lh = rig.lh();
    p->state.caretIndex = 16;
    p->state.caretAtLineEnd = true;
    BPoint end = p->IndexToPoint(15, 1);
    EXPECT_EQ(p->CaretRect(), BRect(end.x, 0, end.x, float(lh - 1)));
    p->state.caretAtLineEnd = false;
    EXPECT_EQ(p->CaretRect(), BRect(4, float(lh), 4, float(2 * lh - 1)));
    // At index 0 there is no previous line to stand at the end of.
    p->state.caretIndex = 0;
    p->state.caretAtLineEnd = true;
    EXPECT_EQ(p->CaretRect(), BRect(4, 0, 4, float(lh - 1)));
}

TEST(PaneGeometry, RegroupingKeepsTheSelectionAndRebuildsItsRegion) {
    PaneRig rig(std::string(40, 'x'), 2);
    DataPane* p = rig.pane.get();
    p->Select(3, 21);
    for (int32 spacing : {4, 1, 2}) {
        p->SetSpacing(spacing);
        EXPECT_EQ(rig.doc->Spacing(), spacing);
        EXPECT_TRUE(p->state.hasSelection);
        EXPECT_EQ(p->state.selectionStart, 3);
        EXPECT_EQ(p->state.selectionEnd, 21);
        BRegion expected;
        p->IndexToRegion(&expected, 3, 21);
        EXPECT_EQ(Rects(p->state.selectionRegion), Rects(expected)) << "spacing " << spacing;
    }
}

TEST(PaneGeometry, ScrollRangeFollowsTheLength) {
    // A pane one row short of 4 lines, as the window builds it; the append
    // line counts as a line.
    struct Row {
        int32 length;
        int32 lines;  // total lines to scroll through
    } rows[] = {{0, 1}, {16, 2}, {63, 4}, {64, 5}, {200, 13}};
    for (const Row& r : rows) {
        PaneRig rig(std::string(size_t(r.length), 'x'), 2, 4);
        double min, max, small, big;
        rig.bar->GetRange(&min, &max);
        int32 total = r.lines * rig.lh(), visible = 4 * rig.lh() - 1;
        EXPECT_EQ(min, 0) << r.length;
        EXPECT_EQ(max, double(std::max(0, total - visible))) << r.length;
        if (total > visible) {
            rig.bar->GetSteps(&small, &big);
            EXPECT_EQ(small, double(rig.lh()));
            EXPECT_EQ(big, double(visible));
            EXPECT_DOUBLE_EQ(rig.bar->Proportion(), double(visible) / double(total));
        }
    }
}

TEST(PaneGeometry, ScrollBarMovesAllThreeColumns) {
    PaneRig rig(std::string(400, 'x'), 2, 4);
    rig.bar->SetValue(45);
    for (BView* v : {rig.offsetStandIn.get(), static_cast<BView*>(rig.pane.get()), rig.textStandIn.get()})
        EXPECT_EQ(v->Bounds().LeftTop(), BPoint(0, 45)) << v->Name();
}

TEST(StatusTexts, FourFormsAndTheWidestLine) {
    struct Row {
        int32 start, end;
        const char* text;
    } rows[] = {
        {7, 7, "Selection: None"},
        {0x10, 0x11, "Selection: 1 byte at 00000010"},
        {0, 2, "Selection: 2 bytes from 00000000 to 00000001"},
        {0, 9, "Selection: 9 bytes from 00000000 to 00000008"},
        {0, 10, "Selection: 10 (0xA) bytes from 00000000 to 00000009"},
        {0x1234, 0x1244, "Selection: 16 (0x10) bytes from 00001234 to 00001243"},
        {0, INT32_MAX, "Selection: 2147483647 (0x7FFFFFFF) bytes from 00000000 to 7FFFFFFE"},
    };
    StatusPane status;
    for (const Row& r : rows) {
        status.SetSelectionRange(r.start, r.end);
        EXPECT_STREQ(status.Text(), r.text);
    }
    EXPECT_EQ(strlen(status.Text()), 66u);
    // A repaint without a new range shows the same line.
    EXPECT_STREQ(status.Text(), rows[6].text);
    status.SetSelectionRange(3, 3);
    EXPECT_STREQ(status.Text(), "Selection: None");
}

TEST(ColumnHeader, LabelsAndWidthsFollowTheColumns) {
    TestMetrics m;
    TagPane tags(&m.metrics);
    auto* data = static_cast<TagBox*>(tags.FindView("databox"));
    EXPECT_STREQ(static_cast<TagBox*>(tags.FindView("offsetbox"))->text, "Offset");
    EXPECT_STREQ(static_cast<TagBox*>(tags.FindView("textbox"))->text, "Text");
    EXPECT_STREQ(data->text, "");

    struct Row {
        int32 spacing;
        const char* text;
    } rows[] = {
        {1, "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F"},
        {2, "+0   +2   +4   +6   +8   +A   +C   +E"},
        {4, "+0  +2   +4  +6   +8  +A   +C  +E"},
        {3, "+0  +2   +4  +6   +8  +A   +C  +E"},  // not a grouping: the text stays
    };
    for (const Row& r : rows) {
        tags.Refresh(70, 280, 120, r.spacing);
        EXPECT_STREQ(data->text, r.text) << r.spacing;
    }
    int32 lh = m.metrics.lineHeight;
    EXPECT_EQ(tags.Bounds(), BRect(0, 0, 70 + 280 + 120 + 14 - 1, float(lh + 2)));
    EXPECT_EQ(tags.FindView("offsetbox")->Frame(), BRect(0, 0, 71, float(lh + 3)));
    EXPECT_EQ(data->Frame(), BRect(70, 0, 70 + 281, float(lh + 3)));
    EXPECT_EQ(tags.FindView("textbox")->Frame(), BRect(350, 0, 350 + 120 + 15, float(lh + 3)));

    // Each label of the 8-bit header sits over the first digit of its byte.
    for (int32 c = 0; c < 16; c++) {
        char label[4];
        snprintf(label, sizeof label, "+%X", unsigned(c));
        EXPECT_EQ(strstr(rows[0].text, label) - rows[0].text, c * 3) << label;
    }
}

TEST(OffsetColumn, WideEnoughForEightDigitsAndAColon) {
    TestMetrics m;
    std::unique_ptr<Document> doc = Document::InMemory(nullptr, 0);
    OffsetPane offsets(doc.get(), &m.metrics, 100);
    EXPECT_EQ(offsets.Bounds().Width(), float(int32(offsets.StringWidth("FFFFFFFF:")) + 1));
    EXPECT_EQ(offsets.Bounds().Height(), 99);
}
