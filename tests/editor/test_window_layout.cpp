// The document window's layout: sizes, positions after each grouping, the
// header texts, the wheel, UTF-8 correction and the text font.
#include <cmath>

#include <Font.h>

#include "EditorTestSupport.h"
#include "EditorDriver.h"
#include "OffsetPane.h"
#include "TagBox.h"
#include "TagPane.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

// One window's geometry in pixels, filled by Measure and compared by the tests below. A BRect's
// right and bottom name the last pixel inside it, so Width() and Height() are one less than the
// pixels covered; many of the + 1 and - 1 terms in the tests come from this.
struct Layout {
    float windowWidth, windowHeight;
    float offsetRight, dataLeft, dataRight, textLeft, textRight, barLeft, barTop, columnTop, statusTop;
    std::string header;
    int32 lineHeight, menuBarHeight;
};

// Everything is taken in one Read, so the values belong to one state of the window. FindView's
// results are used directly, so each name must exist in the window, and "databox" must be a
// TagBox.
Layout Measure(Editor& editor, HEWindow* w) {
    return editor.Read(w, [&] {
        Layout l;
        l.windowWidth = w->Frame().Width();
        l.windowHeight = w->Frame().Height();
        l.offsetRight = w->FindView("offsetpane")->Frame().right;
        l.dataLeft = w->FindView("datapane")->Frame().left;
        l.dataRight = w->FindView("datapane")->Frame().right;
        l.textLeft = w->FindView("textpane")->Frame().left;
        l.textRight = w->FindView("textpane")->Frame().right;
        l.barLeft = w->FindView("syncbar")->Frame().left;
        l.barTop = w->FindView("syncbar")->Frame().top;
        l.columnTop = w->FindView("datapane")->Frame().top;
        l.statusTop = w->FindView("statuspane")->Frame().top;
        l.header = static_cast<TagBox*>(w->FindView("databox"))->text;
        l.lineHeight = Editor::Pane(w)->metrics->lineHeight;
        // Rounded up, then turned from a distance into a count of rows: bounds 18.4 high give 19 +
        // 1 = 20.
        l.menuBarHeight = int32(std::ceil(w->FindView("menubar")->Bounds().Height())) + 1;
        return l;
    });
}

}  // namespace

TEST(WindowLayout, NewWindowShowsSixteenLinesAndCannotChangeWidth) {
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    Layout l = Measure(editor, w);
    int32 tagHeight = l.lineHeight + 2 + 1;
    // With a line height of 12 and a menu bar of 19 rows, the tag row is 15 and the height 192 +
    // 19 + 15 + 14 = 240; the columns then start at 34 and the status pane at 227.
    EXPECT_EQ(l.windowHeight, 16 * l.lineHeight + l.menuBarHeight + tagHeight + 14);
    EXPECT_EQ(l.columnTop, l.menuBarHeight + tagHeight);
    // The columns are built 16 lines less one row high, their bounds one less.
    for (const char* pane : {"offsetpane", "datapane", "textpane"})
        EXPECT_EQ(editor.Read(w, [&] { return w->FindView(pane)->Bounds().Height(); }), 16 * l.lineHeight - 2) << pane;
    // Rows windowHeight - 13 to windowHeight are the 14 added to the height above.
    EXPECT_EQ(l.statusTop, l.windowHeight - 13);
    EXPECT_EQ(editor.Read(w, [&] { return w->Frame().LeftTop(); }), BPoint(100, 100));

    float minW, maxW, minH, maxH;
    editor.driver.WithLocked(w, [&] { w->GetSizeLimits(&minW, &maxW, &minH, &maxH); });
    scroll_bar_info info;
    // The knob size is a system setting, so the least height is worked out from the current value.
    get_scroll_bar_info(&info);
    EXPECT_EQ(minH, 42 + l.menuBarHeight + tagHeight + 2 * info.min_knob_size);
    EXPECT_TRUE(editor.Read(w, [&] { return (w->Flags() & B_NOT_H_RESIZABLE) != 0; }));
}

// The fixed font's cell is 7 pixels: the data pane is 47, 39 or 35 cells plus
// 3 pixels wide, and the columns, scroll bar and window follow it.
TEST(WindowLayout, GroupingSetsTheWidthAndTheHeader) {
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    struct Row {
        const char* item;
        // Sixteen bytes take 32 hex digits plus one blank between groups: 15 blanks for 8 bit make
        // 47 cells, 7 for 16 bit make 39, and 3 for 32 bit make 35.
        float dataWidth;
        const char* header;
    } rows[] = {
        {"Display/Separator/32 Bit", 35 * 7 + 3, "+0  +2   +4  +6   +8  +A   +C  +E"},
        {"Display/Separator/8 Bit", 47 * 7 + 3, "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F"},
        {"Display/Separator/16 Bit", 39 * 7 + 3, "+0   +2   +4   +6   +8   +A   +C   +E"},
    };
    // One window takes the rows in turn, at 248, 332 and then 276 pixels, so the layout has to
    // grow as well as shrink.
    for (const Row& row : rows) {
        editor.Choose(w, row.item);
        Layout l = Measure(editor, w);
        EXPECT_EQ(l.dataRight - l.dataLeft, row.dataWidth) << row.item;
        EXPECT_EQ(l.dataLeft, l.offsetRight + 1) << row.item;
        EXPECT_EQ(l.textLeft, l.dataRight + 1) << row.item;
        EXPECT_EQ(l.barLeft, l.textRight + 1) << row.item;
        EXPECT_EQ(l.barTop, l.columnTop - 1) << row.item;
        // The bar is 14 pixels wide: its last column is barLeft + 13, which is also the window's
        // Width(), counted from 0.
        EXPECT_EQ(l.windowWidth, l.barLeft + 14 - 1) << row.item;
        EXPECT_EQ(l.header, row.header) << row.item;
        std::string marked = editor.Read(w, [&] {
            // The 8 bit item serves just to reach its menu. With no item marked the label is
            // empty, and the comparison below fails without touching a null item.
            BMenuItem* item = Editor::Item(w, kSpacing8)->Menu()->FindMarked();
            return std::string(item != nullptr ? item->Label() : "");
        });
        EXPECT_EQ("Display/Separator/" + marked, row.item);
    }
    EXPECT_EQ(editor.Read(w, [&] { return std::string(static_cast<TagBox*>(w->FindView("offsetbox"))->text); }),
              "Offset");
    EXPECT_EQ(editor.Read(w, [&] { return std::string(static_cast<TagBox*>(w->FindView("textbox"))->text); }), "Text");
}

// One notch scrolls one line; the bar stops at the top.
TEST(WindowLayout, WheelScrollsByLines) {
    ScratchDir dir;
    // At sixteen bytes a line this makes 63 lines, far more than the sixteen a new window shows,
    // so the bar has room to move.
    Editor editor({dir.Write("long.bin", std::string(1000, 'x'))});
    HEWindow* w = editor.Document("long.bin");
    int32 line = editor.Read(w, [&] { return Editor::Pane(w)->metrics->lineHeight; });
    auto value = [&] { return editor.Read(w, [&] { return Editor::Bar(w)->Value(); }); };
    BPoint over = editor.Center(w, "datapane");

    editor.driver.WithLocked(w, [&] { Editor::Bar(w)->SetValue(100); });
    // With a line height of 14 the three turns give 58, 16 and then 0, where the last would have
    // reached -26. The start of 100 need not be a multiple of the line height.
    editor.driver.Wheel(w, over, -3);
    EXPECT_EQ(value(), 100 - 3 * line);
    editor.driver.Wheel(w, over, -3);
    EXPECT_EQ(value(), std::max(0, 100 - 6 * line));
    editor.driver.Wheel(w, over, -3);
    // Nine lines must come to at least 100 pixels for this to reach the top, so it relies on a
    // line height of 12 or more.
    EXPECT_EQ(value(), 0);
    // A turn over the text pane drives the same bar, and a positive one scrolls down.
    editor.driver.Wheel(w, editor.Center(w, "textpane"), 2);
    EXPECT_EQ(value(), 2 * line);
    // All three columns move with the bar.
    for (const char* pane : {"offsetpane", "datapane", "textpane"})
        EXPECT_EQ(editor.Read(w, [&] { return w->FindView(pane)->Bounds().top; }), 2 * line) << pane;
}

TEST(WindowLayout, Utf8CorrectionTogglesMarkAndPaneTogether) {
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    // The menu mark and the pane's setting are read together, so a toggle that reached just one of
    // them shows as an unequal pair.
    auto state = [&] {
        return editor.Read(w, [&] {
            return std::make_pair(Editor::Item(w, kUtf8Correction)->IsMarked(), Editor::Text(w)->Utf8Correction());
        });
    };
    EXPECT_EQ(state(), std::make_pair(false, false));
    editor.Choose(w, "Display/UTF-8 Correction");
    EXPECT_EQ(state(), std::make_pair(true, true));
    editor.Choose(w, "Display/UTF-8 Correction");
    EXPECT_EQ(state(), std::make_pair(false, false));
}

TEST(WindowLayout, StringFontChangesTheTextFamilyAndKeepsPaneHeights) {
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    // The search below starts at index 1 or 3, so a second family has to exist.
    ASSERT_GT(count_font_families(), 1);
    // A family the menu lists (it leaves out those that cannot draw text).
    font_family wanted;
    int32 index = count_font_families() > 3 ? 3 : 1;
    uint32 flags = 0;
    // The loop ends at a family that can draw text or when the indexes run out. If 3 and 4 have no
    // text glyphs, it stops at 5.
    while (get_font_family(index, &wanted, &flags) == B_OK && (flags & B_NO_TEXT_GLYPHS) != 0)
        index++;
    // Asked again to tell the loop's two endings apart: past the last family this fails, and
    // wanted would hold no usable name.
    ASSERT_EQ(get_font_family(index, &wanted, &flags), B_OK);
    // Taken before the choice, since the new family must leave the rows of the columns aligned at
    // their old height.
    float heightBefore = editor.Read(w, [&] { return w->FindView("datapane")->Bounds().Height(); });

    editor.Choose(w, std::string("Display/String Font/") + wanted);
    std::string family = editor.Read(w, [&] {
        font_family f;
        font_style s;
        Editor::Pane(w)->metrics->textFont->GetFamilyAndStyle(&f, &s);
        return std::string(f);
    });
    EXPECT_EQ(family, wanted);
    EXPECT_EQ(editor.Read(w, [&] { return w->FindView("datapane")->Bounds().Height(); }), heightBefore);
    // The text pane's own width depends on the family chosen, so the checks are on how its
    // neighbours and the window join up around it.
    Layout l = Measure(editor, w);
    EXPECT_EQ(l.textLeft, l.dataRight + 1);
    EXPECT_EQ(l.windowWidth, l.barLeft + 14 - 1);
    // The String Font code carries the index in its low byte.
    EXPECT_EQ(editor.Read(w, [&] { return Editor::Item(w, StringFontCode(index))->Label(); }), std::string(wanted));
}
