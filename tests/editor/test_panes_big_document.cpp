// A long document seen near its end, where line tops lie far beyond the
// 2^24 that a float holds exactly: every line keeps its whole-pixel place,
// every offset label reads right, and a click lands on the line drawn under
// the pointer.
#include <cstdio>
#include <map>
#include <vector>

#include "PaneScenario.h"

using panetest::OneDocument;

namespace {

// Almost 40 MiB: 2.6 million lines, so the last ones start near y = 39
// million, where neighbouring floats are 4 apart. The last line holds 11
// bytes, so that every line in view has a byte 5 to click.
constexpr int32 kLength = (40 << 20) - 5;

std::string Label(int64 line) {
    char text[16];
    snprintf(text, sizeof text, "%08X:", uint32(line * 16));
    return text;
}

// The offset column read back from the window: each label cut into its
// character cells and each cell matched against the cells of labels read
// where the document starts, so a label is read only where the glyphs sit
// on exactly the rows and columns they belong to.
class OffsetColumn {
public:
    explicit OffsetColumn(OneDocument& newDoc) : doc(newDoc) {
        origin = newDoc.InWindow("offsetpane", BPoint(0, 0));  // while the top is shown
        newDoc.Read([&] {
            DataPane* pane = newDoc.Pane();
            lh = pane->metrics->lineHeight;
            cw = pane->charWidth;
            visible = pane->Bounds().IntegerHeight() + 1;
            return 0;
        });
    }

    // Learns the glyphs of the labels of lines first to last, shown with the
    // columns scrolled to value.
    void Learn(int64 first, int64 last, int64 value) {
        for (int64 line = first; line <= last; line++) {
            std::string label = Label(line);
            for (size_t k = 0; k < label.size(); k++) {
                std::vector<uint32> cell = Cell(Top(line, value), int32(k));
                auto known = glyphs.find(cell);
                ASSERT_TRUE(known == glyphs.end() || known->second == label[k]) << "two characters look alike";
                glyphs[cell] = label[k];
            }
        }
    }

    // The window row where line starts when the columns are scrolled to value.
    double Top(int64 line, int64 value) const { return origin.y + double(line * lh - value); }

    // The label drawn at window row top, '?' for a cell that is no known glyph.
    std::string Read(double top) {
        std::string text;
        for (int32 k = 0; k < 9; k++) {
            auto known = glyphs.find(Cell(top, k));
            text.push_back(known == glyphs.end() ? '?' : known->second);
        }
        return text;
    }

    size_t Known() const { return glyphs.size(); }

    BPoint origin;      // window point of the pane's top left
    int32 lh = 0;       // line height
    int32 cw = 0;       // character cell width
    int32 visible = 0;  // pixel rows the pane shows

private:
    std::vector<uint32> Cell(double top, int32 k) {
        std::vector<uint32> cell;
        double left = origin.x + 2 + double(k * cw);
        for (int32 y = 0; y < lh; y++)
            for (int32 x = 0; x < cw; x++)
                cell.push_back(doc.driver().Pixel(doc.w, BPoint(left + x, top + y)));
        return cell;
    }

    OneDocument& doc;
    std::map<std::vector<uint32>, char> glyphs;
};

}  // namespace

TEST(PaneBigDocument, NearTheEndLinesKeepTheirRowsLabelsReadRightAndClicksHitTheirLine) {
    std::string bytes(size_t(kLength), '\0');
    for (int32 i = 0; i < kLength; i++)
        bytes[size_t(i)] = char(i * 7 + (i >> 4));
    OneDocument doc(bytes);
    bytes = std::string();

    OffsetColumn column(doc);
    int32 lh = column.lh;
    BPoint paneOrigin = doc.InWindow("datapane", BPoint(0, 0));
    BPoint inPane = paneOrigin + BPoint(20, 20);
    // Every hex digit shows in the labels of lines 0 to 15; the page may
    // hold fewer lines, so the glyphs are learnt a page at a time.
    int32 perPage = column.visible / lh;
    ASSERT_GT(perPage, 3);
    for (int64 line = 0; line < 16; line += perPage) {
        if (line > 0) doc.driver().Wheel(doc.w, inPane, float(perPage));
        ASSERT_EQ(doc.ScrollValue(), double(line * lh));
        column.Learn(line, std::min<int64>(15, line + perPage - 1), line * lh);
    }
    ASSERT_EQ(column.Known(), 17u) << "0-9, A-F and the colon";

    int64 total = (int64(kLength) / 16 + 1) * lh;
    int64 end = total - column.visible;
    ASSERT_GT(end, int64(1) << 25);
    int32 cellX = doc.Read([&] {
        BPoint a = doc.Pane()->IndexToPoint(5, 0), b = doc.Pane()->IndexToPoint(5, 1);
        return int32((a.x + b.x) / 2) - 2;  // the left half of byte 5's cell
    });
    struct Step {
        const char* what;
        float notches;  // of the wheel, a line each; 0: Command-Down
        int64 value;    // the scroll value after it
    } steps[] = {
        {"Command-Down: the end", 0, end},
        {"seven notches up", -7, end - 7 * lh},
        {"two notches down", 2, end - 5 * lh},
    };
    for (const Step& step : steps) {
        if (step.notches == 0)
            doc.driver().Key(doc.w, B_DOWN_ARROW, B_COMMAND_KEY);
        else
            doc.driver().Wheel(doc.w, inPane, step.notches);
        ASSERT_EQ(doc.ScrollValue(), double(step.value)) << step.what;

        // Every line wholly in view: its label, on exactly its rows.
        int64 firstLine = (step.value + lh - 1) / lh;
        int64 lastLine = (step.value + column.visible) / lh - 1;
        ASSERT_GE(lastLine - firstLine + 1, perPage - 1) << step.what;
        for (int64 line = firstLine; line <= lastLine; line++)
            EXPECT_EQ(column.Read(column.Top(line, step.value)), Label(line)) << step.what << ", line " << line;

        // A click on the top, middle or bottom row of a line: byte 5 of it.
        for (int64 line : {firstLine, lastLine - 1, lastLine}) {
            for (int32 row : {0, lh / 2, lh - 1}) {
                BPoint at(paneOrigin.x + cellX, paneOrigin.y + double(line * lh - step.value + row));
                doc.driver().Click(doc.w, at);
                auto s = doc.State();
                EXPECT_FALSE(s.has);
                EXPECT_EQ(int64(s.caret), line * 16 + 5) << step.what << ", line " << line << ", row " << row;
            }
        }
        ASSERT_EQ(doc.ScrollValue(), double(step.value)) << step.what << ": the clicks do not scroll";
    }
}
