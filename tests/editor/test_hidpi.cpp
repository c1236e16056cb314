// The editor on a display of twice the density draws the layout it draws on
// an ordinary one at twice the size: the window's pixels double, the cells,
// the inverted selection and the text column's highlight lie at twice their
// coordinates, and everything the panes measure and place stays the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <TestDriver.h>
#include <View.h>
#include <Window.h>

#include "EditorTestSupport.h"
#include "DataPane.h"
#include "HEApplication.h"
#include "HEWindow.h"
#include "Metrics.h"
#include "TextPane.h"

namespace {

// One run of the editor on a small document with bytes 2 to 5 selected by
// the mouse.
struct Shot {
    int32 width = 0, height = 0;  // device pixels
    std::vector<uint32> pixels;
    std::vector<float> layout;  // metrics, frames and cell places
    BRect hex, text, offsets;   // the panes' bounds as window rectangles
    int32 lineHeight = 0;

    uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Shot Take(const std::string& path, int32 scale) {
    Shot shot;
    platform::TestDriver driver([] { return new HEApplication(); }, {path}, scale);
    auto* w = dynamic_cast<HEWindow*>(driver.FindWindow("doc.bin"));
    if (w == nullptr) return shot;
    auto read = [&](const std::function<void()>& f) { driver.WithLocked(w, f); };
    auto byteCentre = [&](int32 i) {
        BPoint p;
        read([&] {
            auto* pane = dynamic_cast<DataPane*>(w->FindView("datapane"));
            BPoint a = pane->IndexToPoint(i, 0), b = pane->IndexToPoint(i, 1);
            p = w->ConvertFromScreen(pane->ConvertToScreen(BPoint((a.x + b.x) / 2, (a.y + b.y) / 2)));
        });
        return p;
    };
    driver.Click(w, byteCentre(2));
    driver.Click(w, byteCentre(5), B_SHIFT_KEY);

    read([&] {
        auto* pane = dynamic_cast<DataPane*>(w->FindView("datapane"));
        auto* text = dynamic_cast<TextPane*>(w->FindView("textpane"));
        const Metrics& m = *pane->metrics;
        shot.lineHeight = m.lineHeight;
        shot.layout = {float(m.ascent),
                       float(m.descent),
                       float(m.lineHeight),
                       float(text->charWidth),
                       float(pane->state.selectionStart),
                       float(pane->state.selectionEnd),
                       float(m.hexFont->StringWidth("00")),
                       float(m.textFont->StringWidth("Wq"))};
        auto add = [&](BRect r) {
            for (double v : {r.left, r.top, r.right, r.bottom})
                shot.layout.push_back(float(v));
        };
        add(w->Frame());
        for (const char* name : {"offsetpane", "datapane", "textpane", "statuspane", "syncbar", "menubar"})
            if (BView* v = w->FindView(name)) add(v->Frame());
        for (int32 i : {0, 5, 17})
            add(BRect(pane->IndexToPoint(i, 0), pane->IndexToPoint(i, 1)));
        auto inWindow = [&](const char* name) {
            BView* v = w->FindView(name);
            return w->ConvertFromScreen(v->ConvertToScreen(v->Bounds()));
        };
        shot.hex = inWindow("datapane");
        shot.text = inWindow("textpane");
        shot.offsets = inWindow("offsetpane");
    });
    shot.pixels = driver.DeviceImage(w, &shot.width, &shot.height);
    // What the display was given has the backing store's size.
    int32 shownWidth = 0, shownHeight = 0;
    driver.DeviceSize(w, &shownWidth, &shownHeight);
    EXPECT_EQ(shownWidth, shot.width);
    EXPECT_EQ(shownHeight, shot.height);
    return shot;
}

// The first and last device columns of row y within x0..x1 whose pixel is p.
std::pair<int32, int32> Span(const Shot& s, int32 y, int32 x0, int32 x1, uint32 p) {
    int32 first = -1, last = -1;
    for (int32 x = x0; x <= x1; ++x) {
        if (s.At(x, y) != p) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

TEST(HiDpi, EditorWindowAtTwiceTheDensityIsItsLayoutAtTwiceTheSize) {
    apptest::ScratchDir dir;
    std::string path = dir.Write("doc.bin", "Tarnwicket bytes: 0123456789");
    Shot one = Take(path, 1), two = Take(path, 2);
    ASSERT_GT(one.width, 0);
    EXPECT_EQ(two.layout, one.layout);
    ASSERT_EQ(two.width, 2 * one.width);
    ASSERT_EQ(two.height, 2 * one.height);

    // The top row of line 0, above the glyphs: only the selection marks it,
    // inverted (black) in the hex column and grey in the text column.
    const uint32 black = 0xFF000000, grey = 0xFFC8C8C8;
    struct Mark {
        const char* what;
        BRect pane;
        uint32 pixel;
    } marks[] = {{"hex selection", one.hex, black}, {"text highlight", one.text, grey}};
    for (const Mark& m : marks) {
        int32 top = int32(m.pane.top), left0 = int32(m.pane.left), right0 = int32(m.pane.right);
        auto [left, right] = Span(one, top, left0, right0, m.pixel);
        ASSERT_GE(left, 0) << m.what;
        for (int32 dy : {0, 1}) {
            auto [left2, right2] = Span(two, 2 * top + dy, 2 * left0, 2 * right0 + 1, m.pixel);
            EXPECT_EQ(left2, 2 * left) << m.what;
            EXPECT_EQ(right2, 2 * right + 1) << m.what;
        }
    }

    // The first dark column and row of line 0's offset label and of byte 0's
    // hex cell: at twice the place, give or take the device pixel a glyph
    // hinted at twice the size may move.
    struct Cell {
        const char* what;
        BPoint origin;
        int32 width;
    } cells[] = {{"offset label", one.offsets.LeftTop(), 20}, {"hex cell", one.hex.LeftTop(), 20}};
    for (const Cell& c : cells) {
        auto firstInk = [&](const Shot& s, int32 scale, bool columns) {
            int32 x0 = scale * int32(c.origin.x), y0 = scale * int32(c.origin.y);
            int32 w = scale * c.width, h = scale * one.lineHeight;
            for (int32 i = 0; i < (columns ? w : h); ++i)
                for (int32 j = 0; j < (columns ? h : w); ++j) {
                    uint32 p = columns ? s.At(x0 + i, y0 + j) : s.At(x0 + j, y0 + i);
                    if ((p & 0xFF) < 0x80) return i;
                }
            return -1;
        };
        int32 column = firstInk(one, 1, true), row = firstInk(one, 1, false);
        ASSERT_GE(column, 0) << c.what;
        EXPECT_NEAR(firstInk(two, 2, true), 2 * column, 1) << c.what;
        EXPECT_NEAR(firstInk(two, 2, false), 2 * row, 1) << c.what;
    }
}

}  // namespace
