// What the columns put on screen: line labels, the text column's cells in
// both modes, the inverted selection and caret of the hex column and the
// grey highlight of the text column, read back from the window's pixels.
#include <algorithm>
#include <functional>
#include <vector>

#include "PaneScenario.h"

using panetest::OneDocument;

namespace {

const uint32 kWhite = 0xFFFFFFFF;

// Pixels of a rectangle of a view (its own coordinates), read back.
struct Pixels {
    OneDocument& doc;
    const char* view;
    BPoint origin;  // window point of the view's bounds' left-top
    BPoint leftTop;

    Pixels(OneDocument& d, const char* name) : doc(d), view(name) {
        leftTop = doc.Read([&] { return doc.w->FindView(view)->Bounds().LeftTop(); });
        origin = doc.InWindow(view, leftTop);
    }
    uint32 At(float x, float y) const {
        return doc.driver().Pixel(doc.w, BPoint(origin.x + x - leftTop.x, origin.y + y - leftTop.y));
    }
    int32 Ink(BRect r) const {
        int32 n = 0;
        for (float y = r.top; y <= r.bottom; y++)
            for (float x = r.left; x <= r.right; x++)
                n += At(x, y) != kWhite;
        return n;
    }
    std::vector<uint32> Block(BPoint at, int32 width, int32 height) const {
        std::vector<uint32> block;
        for (int32 y = 0; y < height; y++)
            for (int32 x = 0; x < width; x++)
                block.push_back(At(at.x + float(x), at.y + float(y)));
        return block;
    }
};

}  // namespace

TEST(PaneDrawing, OffsetLabelsAndLinesFor0_16And17Bytes) {
    struct Row {
        int size;
        bool offsetLine1, dataLine1;
    } rows[] = {{0, false, false}, {16, true, false}, {17, true, true}};
    for (const Row& r : rows) {
        OneDocument doc(std::string(size_t(r.size), 'A'));
        int32 lh = doc.Read([&] { return doc.Pane()->metrics->lineHeight; });
        auto line = [&](int32 n, float right) { return BRect(0, float(n * lh), right, float((n + 1) * lh - 1)); };
        Pixels offsets(doc, "offsetpane"), hex(doc, "datapane"), text(doc, "textpane");
        EXPECT_GT(offsets.Ink(line(0, 60)), 0) << r.size << ": line 0 is always labelled";
        EXPECT_EQ(offsets.Ink(line(1, 60)) > 0, r.offsetLine1) << r.size;
        EXPECT_EQ(offsets.Ink(line(2, 60)), 0) << r.size;
        EXPECT_EQ(hex.Ink(line(1, 200)) > 0, r.dataLine1) << r.size;
        EXPECT_EQ(text.Ink(line(1, 100)) > 0, r.dataLine1) << r.size;
        if (r.size > 0) {
            // Text starts at the columns' indents: 2, 4 and 8 pixels in.
            EXPECT_EQ(offsets.Ink(BRect(0, 0, 1, float(lh - 1))), 0);
            EXPECT_EQ(hex.Ink(BRect(0, 0, 3, float(lh - 1))), 0);
            EXPECT_GT(hex.Ink(BRect(4, 0, 10, float(lh - 1))), 0);
            EXPECT_EQ(text.Ink(BRect(0, 0, 7, float(lh - 1))), 0);
            EXPECT_GT(text.Ink(BRect(8, 0, 14, float(lh - 1))), 0);
        }
    }
}

TEST(PaneDrawing, TextCellsInBothModes) {
    // Line 0, by column: E2 82 AC (one character), '-' and '.' for
    // reference, FF and F0 (lone lead bytes), 7F, 00, C3 05 (malformed), 'A',
    // 80, two spaces, C3 whose A9 opens line 1; line 1 ends with E2 86 92;
    // line 2 holds CD B8 (well-formed, but no installed font has U+0378),
    // 'y' and E3 81, cut short by the end of the document.
    std::string bytes = apptest::Bytes({0xE2, 0x82, 0xAC, '-', '.', 0xFF, 0xF0, 0x7F, 0x00, 0xC3, 0x05, 'A', 0x80, ' ',
                                        ' ', 0xC3, 0xA9}) +
                        std::string(12, 'x') + apptest::Bytes({0xE2, 0x86, 0x92, 0xCD, 0xB8, 'y', 0xE3, 0x81});
    OneDocument doc(bytes);
    Pixels text(doc, "textpane");
    int32 cw = doc.Read([&] { return apptest::Editor::Text(doc.w)->charWidth; });
    int32 lh = doc.Read([&] { return doc.Pane()->metrics->lineHeight; });
    // A cell without its outer columns, where a neighbour's antialiased
    // edge may reach in.
    auto cell = [&](int32 i) {
        BPoint at = doc.Read([&] { return apptest::Editor::Text(doc.w)->IndexToPoint(i, 0); });
        return text.Block(BPoint(at.x + 1, at.y), cw - 2, lh);
    };
    // The darkest channel of a cell's darkest pixel: 0 for black ink.
    auto darkest = [](const std::vector<uint32>& block) {
        uint32 least = 255;
        for (uint32 p : block)
            for (int shift : {0, 8, 16})
                least = std::min(least, (p >> shift) & 0xFF);
        return least;
    };
    auto blank = std::vector<uint32>(size_t((cw - 2) * lh), kWhite);
    const int32 dash = 3, dot = 4, mark = 5, space = 13;

    // Plain mode: every cell one byte; bytes above 0x7F and control bytes
    // cannot be drawn as themselves. The mark for the former is ink in a
    // grey lighter than text, so a binary file's column stays quiet and
    // the mark is never taken for the byte '.'.
    EXPECT_NE(cell(mark), blank);
    EXPECT_NE(cell(mark), cell(dot));
    EXPECT_LT(darkest(cell(dot)), 64u);
    EXPECT_GT(darkest(cell(mark)), 100u);
    EXPECT_LT(darkest(cell(mark)), 200u) << "the mark shows under the selection's grey";
    EXPECT_EQ(cell(space), blank);
    for (int32 i : {0, 1, 2, 6, 9, 12, 15, 16, 29, 30, 31, 32, 33, 35, 36})
        EXPECT_EQ(cell(i), cell(mark)) << "plain, byte " << i;
    for (int32 i : {7, 8, 10})
        EXPECT_EQ(cell(i), cell(dot)) << "plain, byte " << i;

    doc.editor.Choose(doc.w, "Display/UTF-8 Correction");
    // A character in its lead byte's cell, also when its lead ends a line.
    for (int32 i : {0, 15, 29}) {
        EXPECT_NE(cell(i), cell(mark)) << "UTF-8, byte " << i;
        EXPECT_NE(cell(i), blank) << "UTF-8, byte " << i;
    }
    for (int32 i : {1, 2, 12, 16, 30, 31, 33, 36})
        EXPECT_EQ(cell(i), cell(dash)) << "UTF-8, byte " << i;
    // Lone leads, malformed and cut-short sequences, and a character that
    // no font can draw, all show the mark.
    for (int32 i : {5, 6, 9, 32, 35})
        EXPECT_EQ(cell(i), cell(mark)) << "UTF-8, byte " << i;
    for (int32 i : {7, 8, 10})
        EXPECT_EQ(cell(i), cell(dot)) << "UTF-8, byte " << i;
}

// The overlong forms of a three-byte sequence, at both ends of their range,
// are no characters even where the font has the character they would spell:
// DejaVu Sans has U+07FA, which DF BA writes and E0 9F BA spells too long,
// and every font has the 'A' that E0 81 81 spells.
TEST(PaneDrawing, OverlongSequencesShowTheMarkInAFontWithTheirCharacter) {
    OneDocument doc(
        apptest::Bytes({0xDF, 0xBA, 0xE0, 0x9F, 0xBA, 0xE0, 0x9F, 0xBF, 0xE0, 0x80, 0x80, 0xE0, 0x81, 0x81, 0xFF}));
    doc.editor.Choose(doc.w, "Display/String Font/DejaVu Sans");
    doc.editor.Choose(doc.w, "Display/UTF-8 Correction");
    Pixels text(doc, "textpane");
    int32 cw = doc.Read([&] { return apptest::Editor::Text(doc.w)->charWidth; });
    int32 lh = doc.Read([&] { return doc.Pane()->metrics->lineHeight; });
    auto cell = [&](int32 i) {
        BPoint at = doc.Read([&] { return apptest::Editor::Text(doc.w)->IndexToPoint(i, 0); });
        return text.Block(BPoint(at.x + 1, at.y), cw - 2, lh);
    };
    const int32 mark = 14;
    ASSERT_NE(cell(0), cell(mark)) << "DF BA draws its character";
    ASSERT_NE(cell(0), std::vector<uint32>(size_t((cw - 2) * lh), kWhite));
    for (int32 i : {2, 5, 8, 11})
        EXPECT_EQ(cell(i), cell(mark)) << "the overlong sequence at byte " << i;
}

// Glyphs larger than a cell (a quadruple integral, a long arrow, the halves
// of a tall integral, a combining accent with nothing to sit on) are cut to
// their cells, so that repainting part of the column after an edit or a
// selection gives the same pixels as repainting all of it.
TEST(PaneDrawing, TextCellsStayInTheirCellsSoPartialRepaintsEqualAFullOne) {
    auto line = [](std::string s) {
        s.resize(16, '.');
        return s;
    };
    std::string bytes = line(
                            "ab\xE2\xA8\x8C"
                            "cd\xE2\x9F\xBF"
                            "e\xCC\x81"
                            "f") +
                        line(
                            "\xE2\x8C\xA0\xE2\x8C\xA1"
                            "gh\xE2\x8C\xA0") +
                        line("0123456789") +
                        line(
                            "\xE2\x8C\xA1"
                            "jp");
    OneDocument doc(bytes);
    doc.editor.Choose(doc.w, "Display/UTF-8 Correction");
    Pixels text(doc, "textpane");
    int32 lh = doc.Read([&] { return doc.Pane()->metrics->lineHeight; });
    int32 width = doc.Read([&] { return int32(apptest::Editor::Text(doc.w)->Bounds().IntegerWidth()) + 1; });
    auto shown = [&] { return text.Block(BPoint(0, 0), width, 6 * lh); };
    auto repainted = [&] {
        doc.Read([&] {
            apptest::Editor::Text(doc.w)->Invalidate();
            return 0;
        });
        doc.driver().WaitForIdle();
        return shown();
    };
    ASSERT_EQ(shown(), repainted());

    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a digit typed on the line below the tall glyphs",
         [&] {
             doc.driver().Click(doc.w, doc.LeftHalf(36));
             doc.driver().Key(doc.w, '7');
         }},
        {"a digit typed under the integral",
         [&] {
             doc.driver().Click(doc.w, doc.LeftHalf(18));
             doc.driver().Key(doc.w, '7');
         }},
        {"bytes beside the wide glyphs selected", [&] { doc.driver().Drag(doc.w, doc.LeftHalf(1), doc.RightHalf(6)); }},
        {"and unselected", [&] { doc.driver().Click(doc.w, doc.LeftHalf(40)); }},
        {"a digit typed after the accent",
         [&] {
             doc.driver().Click(doc.w, doc.LeftHalf(12));
             doc.driver().Key(doc.w, '7');
         }},
    };
    for (const Step& step : steps) {
        step.act();
        std::vector<uint32> partial = shown();
        EXPECT_EQ(partial, repainted()) << step.what;
    }
}

TEST(PaneDrawing, SelectionInvertsTheHexAndGreysTheText) {
    OneDocument doc(std::string(32, '\0'));
    int32 lh = doc.Read([&] { return doc.Pane()->metrics->lineHeight; });
    Pixels hex(doc, "datapane"), text(doc, "textpane");
    auto hexCell = [&](int32 i) {  // a blank pixel of byte i's cell: its bottom row
        BPoint at = doc.Read([&] { return doc.Pane()->IndexToPoint(i, 0); });
        return hex.At(at.x + 1, at.y + float(lh - 1));
    };
    auto textCell = [&](int32 i) {
        BPoint at = doc.Read([&] { return apptest::Editor::Text(doc.w)->IndexToPoint(i, 0); });
        return text.At(at.x + 1, at.y + float(lh - 1));
    };
    const uint32 black = 0xFF000000, grey = 0xFFC8C8C8;

    doc.driver().Click(doc.w, doc.LeftHalf(2));
    doc.driver().Click(doc.w, doc.LeftHalf(18), B_SHIFT_KEY);
    for (int32 i : {2, 9, 17}) {
        EXPECT_EQ(hexCell(i), black) << i;
        EXPECT_EQ(textCell(i), grey) << i;
    }
    for (int32 i : {1, 18, 30}) {
        EXPECT_EQ(hexCell(i), kWhite) << i;
        EXPECT_EQ(textCell(i), kWhite) << i;
    }
    // Shrinking repaints only what left the selection.
    doc.driver().Key(doc.w, B_LEFT_ARROW, B_SHIFT_KEY);
    EXPECT_EQ(hexCell(17), kWhite);
    EXPECT_EQ(textCell(17), kWhite);
    EXPECT_EQ(hexCell(16), black);

    // Another window in front: no highlight; back in front: it returns.
    doc.editor.Choose(doc.w, "File/New");
    EXPECT_EQ(hexCell(9), kWhite);
    EXPECT_EQ(textCell(9), kWhite);
    doc.driver().Activate(doc.w);
    EXPECT_EQ(hexCell(9), black);
    EXPECT_EQ(textCell(9), grey);
}

TEST(PaneDrawing, TheCaretBlinksAtXFourOfAnEmptyDocument) {
    apptest::Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    auto caret = [&](float y) {
        BPoint p = editor.Read(w, [&] {
            BView* pane = w->FindView("datapane");
            return w->ConvertFromScreen(pane->ConvertToScreen(BPoint(4, y)));
        });
        return editor.driver.Pixel(w, p);
    };
    const uint32 black = 0xFF000000;
    EXPECT_EQ(caret(2), black) << "shown on activation";
    editor.driver.Pulse(w);
    EXPECT_EQ(caret(2), kWhite);
    editor.driver.Pulse(w);
    EXPECT_EQ(caret(2), black);

    // An update of part of the caret's line keeps it whole, not doubled.
    editor.driver.WithLocked(w, [&] {
        w->FindView("datapane")->Invalidate(BRect(0, 0, 30, 5));
        w->PostMessage(uint32('nop '));
    });
    editor.driver.WaitForIdle();
    for (float y : {1.0f, 5.0f, 6.0f, 10.0f})
        EXPECT_EQ(caret(y), black) << y;

    // An inactive window shows no caret and does not blink.
    editor.Choose(w, "File/New");
    EXPECT_EQ(caret(2), kWhite);
    editor.driver.Pulse(w);
    EXPECT_EQ(caret(2), kWhite);
}
