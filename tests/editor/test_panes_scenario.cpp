// The data pane driven as a person drives it: clicks, drags, double clicks,
// Shift-clicks, typed keys and the clipboard, with every selection shown in
// the text column and the status line.
#include <cmath>
#include <tuple>

#include <Button.h>
#include <Region.h>

#include "PaneScenario.h"

using panetest::Counting;
using panetest::OneDocument;

TEST(PaneMouse, ClickPlacesTheCaretAndALineEndClickTypesAfterTheByte) {
    OneDocument doc(Counting(40));
    doc.driver().Click(doc.w, doc.LeftHalf(5));
    auto s = doc.State();
    EXPECT_FALSE(s.has);
    EXPECT_EQ(s.caret, 5);
    doc.driver().Click(doc.w, doc.RightHalf(5));
    EXPECT_EQ(doc.State().caret, 6);

    // The right half of a line's last byte: the end of that line.
    doc.driver().Click(doc.w, doc.RightHalf(15));
    s = doc.State();
    EXPECT_EQ(s.caret, 16);
    EXPECT_TRUE(s.atLineEnd);
    doc.driver().Type(doc.w, "AA");
    EXPECT_EQ(doc.Bytes().substr(14, 4), apptest::Bytes({14, 15, 0xAA, 16}));
}

TEST(PaneMouse, DragsSelectEitherWay) {
    OneDocument doc(Counting(40));
    // Back from the left half of byte 20 to the left half of byte 5.
    doc.driver().Drag(doc.w, doc.LeftHalf(20), doc.LeftHalf(5));
    auto s = doc.State();
    EXPECT_TRUE(s.has);
    EXPECT_EQ(s.start, 5);
    EXPECT_EQ(s.end, 20);
    EXPECT_EQ(s.caret, 20);
    EXPECT_EQ(s.anchor, 5);
    EXPECT_EQ(doc.StatusText(), "Selection: 15 (0xF) bytes from 00000005 to 00000013");

    doc.driver().Drag(doc.w, doc.LeftHalf(3), doc.RightHalf(33));
    s = doc.State();
    EXPECT_EQ(s.start, 3);
    EXPECT_EQ(s.end, 34);
    // A click removes it; the status line says so.
    doc.driver().Click(doc.w, doc.LeftHalf(1));
    EXPECT_FALSE(doc.State().has);
    EXPECT_EQ(doc.StatusText(), "Selection: None");
}

TEST(PaneMouse, DoubleClickSelectsTheByteTripleClickPlacesTheCaret) {
    OneDocument doc(Counting(40));
    doc.driver().Click(doc.w, doc.RightHalf(7), 0, 2);
    auto s = doc.State();
    EXPECT_TRUE(s.has);
    EXPECT_EQ(s.start, 7);
    EXPECT_EQ(s.end, 8);
    EXPECT_EQ(doc.StatusText(), "Selection: 1 byte at 00000007");

    doc.driver().Click(doc.w, doc.LeftHalf(9), 0, 3);
    s = doc.State();
    EXPECT_FALSE(s.has);
    EXPECT_EQ(s.caret, 9);
}

namespace {

// Across every pixel column of a group (the second of line 1) a double click
// selects the byte whose cell is under the pointer; a click there puts the
// caret at the nearer edge of that cell (a tie to the left), as it always did.
void ClickEveryColumnOfAGroup(const char* grouping, bool singleClicksToo) {
    OneDocument doc(Counting(48));
    doc.editor.Choose(doc.w, std::string("Display/Separator/") + grouping);
    int32 spacing = doc.Read([&] { return doc.Pane()->spacing; });
    for (int32 i = 16 + spacing; i < 16 + 2 * spacing; i++) {
        auto [left, right, y] = doc.Read([&] {
            BPoint a = doc.Pane()->IndexToPoint(i, 0), b = doc.Pane()->IndexToPoint(i, 1);
            return std::make_tuple(a.x, b.x, (a.y + b.y) / 2);
        });
        for (float x = left; x <= right; x++) {
            BPoint at = doc.InWindow("datapane", BPoint(x, y));
            doc.driver().Click(doc.w, at, 0, 2);
            auto s = doc.State();
            EXPECT_TRUE(s.has && s.start == i && s.end == i + 1)
                << grouping << ", x " << x << ": byte " << i << " expected, " << s.start << " selected";
            if (!singleClicksToo) continue;
            doc.driver().Click(doc.w, at);
            int32 nearer = x - left > right - x ? i + 1 : i;
            EXPECT_EQ(doc.State().caret, nearer) << grouping << ", x " << x << " in byte " << i;
        }
    }
}

}  // namespace

TEST(PaneMouse, DoubleClickSelectsTheByteUnderThePointerAt8Bits) { ClickEveryColumnOfAGroup("8 Bit", true); }
TEST(PaneMouse, DoubleClickSelectsTheByteUnderThePointerAt16Bits) { ClickEveryColumnOfAGroup("16 Bit", true); }
TEST(PaneMouse, DoubleClickSelectsTheByteUnderThePointerAt32Bits) { ClickEveryColumnOfAGroup("32 Bit", false); }

TEST(PaneMouse, ShiftClickMovesTheNearerEnd) {
    OneDocument doc(Counting(40));
    doc.driver().Click(doc.w, doc.LeftHalf(10));
    doc.driver().Click(doc.w, doc.LeftHalf(20), B_SHIFT_KEY);  // from the caret
    auto s = doc.State();
    EXPECT_EQ(s.start, 10);
    EXPECT_EQ(s.end, 20);
    doc.driver().Click(doc.w, doc.LeftHalf(4), B_SHIFT_KEY);  // before it: the start moves
    s = doc.State();
    EXPECT_EQ(s.start, 4);
    EXPECT_EQ(s.end, 20);
    doc.driver().Click(doc.w, doc.LeftHalf(12), B_SHIFT_KEY);  // inside: the end moves
    s = doc.State();
    EXPECT_EQ(s.start, 4);
    EXPECT_EQ(s.end, 12);
    EXPECT_EQ(doc.StatusText(), "Selection: 8 bytes from 00000004 to 0000000B");
}

TEST(PaneMouse, DraggingAboveThePaneScrollsUpByTheDistance) {
    OneDocument doc(Counting(256) + Counting(256) + Counting(256));
    doc.driver().Key(doc.w, B_DOWN_ARROW, B_COMMAND_KEY);  // to the end: scrolled down
    double bottom = doc.ScrollValue();
    ASSERT_GT(bottom, 100);

    BPoint press = doc.InWindow("datapane", BPoint(30, bottom + 40));
    BPoint top = doc.InWindow("datapane", BPoint(30, bottom));
    BPoint above(top.x, top.y - 10);
    doc.driver().MouseDown(doc.w, press);
    doc.driver().MouseMove(doc.w, above, B_PRIMARY_MOUSE_BUTTON);
    doc.driver().MouseUp(doc.w, above);

    double value = doc.ScrollValue();
    EXPECT_LT(value, bottom);
    EXPECT_EQ(std::fmod(bottom - value, 10.0), 0) << "steps of the pointer's distance";
    auto s = doc.State();
    EXPECT_TRUE(s.has);
    // The selection reaches up to where the pointer is now, past the old top.
    int32 lh = doc.Read([&] { return doc.Pane()->metrics->lineHeight; });
    EXPECT_LT(s.start, int32(bottom) / lh * 16);
    // The columns moved together.
    for (const char* name : {"offsetpane", "textpane"})
        EXPECT_EQ(doc.Read([&] { return doc.w->FindView(name)->Bounds().top; }), value) << name;
}

TEST(PaneMirror, SelectionShowsInTheTextColumnAndTheStatusLine) {
    OneDocument doc(Counting(40));
    auto textRegion = [&] {
        return doc.Read([&] {
            TextPane* t = apptest::Editor::Text(doc.w);
            return std::make_pair(t->selected, panetest::Rects(t->selectionRegion));
        });
    };
    auto expectedText = [&](int32 start, int32 end) {
        return doc.Read([&] {
            BRegion r;
            apptest::Editor::Text(doc.w)->IndexToRegion(&r, start, end);
            return panetest::Rects(r);
        });
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int32 start, end;  // end == start: nothing selected
        const char* status;
    } steps[] = {
        {"Shift+Right", [&] { doc.driver().Key(doc.w, B_RIGHT_ARROW, B_SHIFT_KEY); }, 0, 1,
         "Selection: 1 byte at 00000000"},
        {"Shift+Down", [&] { doc.driver().Key(doc.w, B_DOWN_ARROW, B_SHIFT_KEY); }, 0, 17,
         "Selection: 17 (0x11) bytes from 00000000 to 00000010"},
        {"Right", [&] { doc.driver().Key(doc.w, B_RIGHT_ARROW); }, 17, 17, "Selection: None"},
        {"Select All", [&] { doc.editor.Choose(doc.w, "Edit/Select All"); }, 0, 40,
         "Selection: 40 (0x28) bytes from 00000000 to 00000027"},
        {"select to the start",
         [&] {
             doc.driver().Click(doc.w, doc.LeftHalf(9));
             doc.driver().Key(doc.w, B_UP_ARROW, B_COMMAND_KEY | B_SHIFT_KEY);
         },
         0, 9, "Selection: 9 bytes from 00000000 to 00000008"},
        {"Delete", [&] { doc.editor.Choose(doc.w, "Edit/Delete"); }, 0, 0, "Selection: None"},
        {"Undo", [&] { doc.editor.Choose(doc.w, "Edit/Undo"); }, 0, 9, "Selection: 9 bytes from 00000000 to 00000008"},
    };
    for (Step& step : steps) {
        step.act();
        auto [selected, rects] = textRegion();
        EXPECT_EQ(selected, step.end != step.start) << step.what;
        if (step.end != step.start) {
            EXPECT_EQ(rects, expectedText(step.start, step.end)) << step.what;
        }
        EXPECT_EQ(doc.StatusText(), step.status) << step.what;
    }
}

// While the button is held the window handles nothing else; what the text
// column and the status line show must still follow the drag, not wait for
// the release.
TEST(PaneMirror, ADragShowsInTheTextColumnAndTheStatusLineAsItGoes) {
    OneDocument doc(Counting(40));
    BPoint from = doc.LeftHalf(5), to = doc.LeftHalf(20);
    int32 width, height;
    std::vector<uint32> before = doc.driver().DeviceImage(doc.w, &width, &height);
    doc.driver().MouseDown(doc.w, from);
    doc.driver().MouseMove(doc.w, to, B_PRIMARY_MOUSE_BUTTON);
    std::vector<uint32> during = doc.driver().DeviceImage(doc.w, &width, &height);
    doc.driver().MouseUp(doc.w, to);
    std::vector<uint32> after = doc.driver().DeviceImage(doc.w, &width, &height);
    ASSERT_EQ(doc.StatusText(), "Selection: 15 (0xF) bytes from 00000005 to 00000013");
    EXPECT_NE(before, after);
    // Nothing left to draw at the release: the drag had shown it all.
    EXPECT_TRUE(during == after) << "the window showed part of the selection only while dragging";
}

TEST(PaneKeys, TypingDeletingAndUndoThroughTheKeyboard) {
    OneDocument doc("");
    doc.driver().Type(doc.w, "ABCD");
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0xAB, 0xCD}));
    EXPECT_EQ(doc.State().caret, 2);

    // 7, then a click: the byte stays 70.
    doc.driver().Type(doc.w, "7");
    doc.driver().Click(doc.w, doc.LeftHalf(0));
    doc.driver().Type(doc.w, "1");
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0x10, 0xAB, 0xCD, 0x70}));

    // Backspace at the start and Delete at the end do nothing, silently.
    int32 beeps = doc.driver().BeepCount();
    doc.driver().Key(doc.w, B_UP_ARROW, B_COMMAND_KEY);
    doc.driver().Key(doc.w, B_BACKSPACE);
    doc.driver().Key(doc.w, B_DOWN_ARROW, B_COMMAND_KEY);
    doc.driver().Key(doc.w, B_DELETE);
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0x10, 0xAB, 0xCD, 0x70}));
    EXPECT_EQ(doc.driver().BeepCount(), beeps);
    doc.driver().Key(doc.w, B_BACKSPACE);
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0x10, 0xAB, 0xCD}));
    doc.driver().Type(doc.w, "x");
    EXPECT_EQ(doc.driver().BeepCount(), beeps + 1);

    // Typing over a selection replaces it; Undo brings it back, selected.
    doc.driver().Key(doc.w, B_UP_ARROW, B_COMMAND_KEY | B_SHIFT_KEY);
    doc.driver().Type(doc.w, "5");
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0x50}));
    auto undoLabel = [&] {
        return doc.Read([&] {
            BMenuItem* item = apptest::Editor::Item(doc.w, kUndo);
            return std::string(item->Label()) + (item->IsEnabled() ? " on" : " off");
        });
    };
    EXPECT_EQ(undoLabel(), "Undo on");
    doc.editor.Command(doc.w, 'z');
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0x10, 0xAB, 0xCD}));
    auto s = doc.State();
    EXPECT_TRUE(s.has);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 3);
    EXPECT_EQ(undoLabel(), "Can't Undo off");
}

TEST(PaneClipboard, CopyCarriesTheGroupsOfTheDocument) {
    OneDocument doc(Counting(8));
    doc.editor.Choose(doc.w, "Display/Separator/32 Bit");
    doc.driver().Click(doc.w, doc.LeftHalf(2));
    doc.driver().Click(doc.w, doc.LeftHalf(6), B_SHIFT_KEY);
    doc.editor.Command(doc.w, 'c');
    EXPECT_EQ(doc.driver().ClipboardText(), "0203 0405");

    // A copy that ends on a group's last byte ends with a space.
    doc.driver().Click(doc.w, doc.LeftHalf(8), B_SHIFT_KEY);
    doc.editor.Command(doc.w, 'c');
    EXPECT_EQ(doc.driver().ClipboardText(), "0203 04050607 ");

    // Cut: copied, then deleted.
    doc.editor.Command(doc.w, 'x');
    EXPECT_EQ(doc.Bytes(), Counting(2));
}

TEST(PaneClipboard, PasteReadsOnlyHexDigits) {
    OneDocument doc(Counting(6));
    doc.driver().Click(doc.w, doc.LeftHalf(3));
    doc.driver().SetClipboardText("00 11 22");
    doc.editor.Command(doc.w, 'v');
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0, 1, 2, 0x00, 0x11, 0x22, 3, 4, 5}));
    EXPECT_EQ(doc.State().caret, 6);

    // Over a selection: the pasted bytes replace it.
    doc.driver().Key(doc.w, B_LEFT_ARROW, B_SHIFT_KEY);
    doc.driver().SetClipboardText("cafe babe");
    doc.editor.Command(doc.w, 'v');
    EXPECT_EQ(doc.Bytes(), apptest::Bytes({0, 1, 2, 0x00, 0x11, 0xCA, 0xFE, 0xBA, 0xBE, 3, 4, 5}));

    // The text has a length: a NUL in it is skipped, not its end.
    doc.driver().SetClipboardText(std::string("41 42\0 43 44", 12));
    doc.editor.Command(doc.w, 'v');
    EXPECT_EQ(doc.Bytes(),
              apptest::Bytes({0, 1, 2, 0x00, 0x11, 0xCA, 0xFE, 0xBA, 0xBE, 0x41, 0x42, 0x43, 0x44, 3, 4, 5}));

    // Text without a digit inserts nothing, but counts as a change.
    doc.driver().Key(doc.w, 's', B_COMMAND_KEY);
    ASSERT_FALSE(doc.editor.Modified(doc.w));
    std::string saved = doc.Bytes();
    doc.driver().SetClipboardText("why?");
    doc.editor.Command(doc.w, 'v');
    EXPECT_EQ(doc.Bytes(), saved);
    EXPECT_TRUE(doc.editor.Modified(doc.w));
    EXPECT_TRUE(doc.Read([&] { return apptest::Editor::Item(doc.w, kUndo)->IsEnabled(); }));
}

TEST(PaneReplaceState, FindPanelFollowsTheActiveWindow) {
    apptest::ScratchDir dir;
    apptest::Editor editor({dir.Write("a.bin", apptest::Bytes({0x41, 0x41})), dir.Write("b.bin", "xyz")});
    HEWindow* a = editor.Document("a.bin");
    HEWindow* b = editor.Document("b.bin");
    editor.driver.Activate(a);
    editor.Command(a, 'F');
    BWindow* panel = editor.driver.FindWindow("Find");
    ASSERT_NE(panel, nullptr);
    auto replaceOn = [&] {
        return editor.Read(panel, [&] { return static_cast<BButton*>(panel->FindView("replaceB"))->IsEnabled(); });
    };
    editor.driver.Type(panel, "41");
    editor.driver.Key(panel, B_ENTER);
    ASSERT_TRUE(replaceOn());
    // The other window has found nothing: Replace is off while it is in front.
    editor.driver.Activate(b);
    EXPECT_FALSE(replaceOn());
    editor.driver.Activate(a);
    EXPECT_TRUE(replaceOn());
}
