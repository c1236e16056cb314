// Documents far past 4 GiB, read on demand from sparse files: the offsets
// take the digits they need (the offset column, the header, the text column
// and the window's width follow), Go To takes 16 digits for them, a byte
// typed at 4 GiB lands there, and the scroll bar reaches every line.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <TextControl.h>

#include "GotoPanel.h"
#include "OffsetPane.h"
#include "PaneScenario.h"
#include "ScrollGeometry.h"
#include "StatusPane.h"
#include "SyncScrollBar.h"
#include "TextPane.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

bool MakeSparse(const std::string& path, int64 size) {
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, off_t(size)) == 0;
    close(fd);
    return ok;
}

TEST(HugeDocument, EightGiBOpensWithNineDigitOffsetsAndTakesAByteAtFourGiB) {
    ScratchDir dir;
    constexpr int64 kSize = int64(8) << 30;
    ASSERT_TRUE(MakeSparse(dir.Path("huge.bin"), kSize));
    Editor editor({dir.Write("small.bin", "abc"), dir.Path("huge.bin")});
    HEWindow* huge = editor.Document("huge.bin");
    HEWindow* small = editor.Document("small.bin");
    ASSERT_NE(huge, nullptr);
    ASSERT_NE(small, nullptr);

    auto widths = [&](HEWindow* w) {
        return editor.Read(w, [&] {
            auto* offsets = dynamic_cast<OffsetPane*>(w->FindView("offsetpane"));
            return std::make_tuple(offsets->Bounds().Width(), w->Frame().Width(),
                                   Editor::Text(w)->Frame().left - Editor::Pane(w)->Frame().left,
                                   offsets->StringWidth("0"));
        });
    };
    auto [hugeOffsets, hugeWidth, hugeTextGap, cw] = widths(huge);
    auto [smallOffsets, smallWidth, smallTextGap, cwSmall] = widths(small);
    EXPECT_EQ(hugeOffsets, smallOffsets + cw) << "one more digit";
    EXPECT_EQ(hugeWidth, smallWidth + cw) << "the window follows";
    EXPECT_EQ(hugeTextGap, smallTextGap) << "the columns keep their places beside each other";

    // Go To through the panel: nine digits are taken for this document.
    editor.Choose(huge, std::string("Find/Go To") + apptest::kEllipsis);
    auto* panel = dynamic_cast<GotoPanel*>(editor.driver.FindWindow("Goto"));
    ASSERT_NE(panel, nullptr);
    editor.driver.Type(panel, "100000000");
    EXPECT_EQ(
        editor.Read(panel, [&] { return std::string(static_cast<BTextControl*>(panel->FindView("offset"))->Text()); }),
        "100000000");
    editor.driver.Key(panel, B_ENTER);
    EXPECT_EQ(editor.Read(huge, [&] { return std::string(Editor::Status(huge)->Text()); }),
              "Selection: 1 byte at 100000000");
    EXPECT_EQ(editor.Read(huge, [&] { return Editor::Pane(huge)->state.selectionStart; }), int64(1) << 32);

    // The typed byte takes the selected one's place.
    editor.driver.Type(huge, "7A");
    auto length = [&] { return editor.Read(huge, [&] { return Editor::Pane(huge)->document->Length(); }); };
    EXPECT_EQ(length(), kSize);
    EXPECT_EQ(editor.Read(huge, [&] { return Editor::Pane(huge)->document->ByteAt(int64(1) << 32); }), 0x7A);
    EXPECT_EQ(editor.Read(huge, [&] { return Editor::Pane(huge)->document->ByteAt((int64(1) << 32) + 1); }), 0);

    // The small document's panel keeps its eight digits.
    editor.driver.Activate(small);
    editor.driver.Activate(panel);
    editor.driver.WithLocked(panel, [&] { static_cast<BTextControl*>(panel->FindView("offset"))->SetText(""); });
    editor.driver.Type(panel, "123456789");
    EXPECT_EQ(
        editor.Read(panel, [&] { return std::string(static_cast<BTextControl*>(panel->FindView("offset"))->Text()); }),
        "12345678");
}

// At 16 TiB the rows of all lines still count exactly in a double: the value
// at the bottom shows the last line, and one arrow step moves one line.
TEST(HugeDocument, ScrollRangeMapsEveryLineAtSixteenTiB) {
    constexpr int64 kLength = int64(16) << 40;
    constexpr int32 kLineHeight = 17;
    ScrollGeometry geometry(kLineHeight, BRect(0, 0, 300, 16 * kLineHeight - 1));
    ScrollGeometry::Range range = geometry.RangeFor(kLength);
    ASSERT_TRUE(range.scrolls);
    int64 lastLine = kLength / 16;  // the append line
    int64 first, last;
    geometry.RowsInView(range.maximum, &first, &last);
    EXPECT_EQ(last, (lastLine + 1) * kLineHeight - 1) << "the bottom shows the last line whole";
    geometry.RowsInView(range.maximum - geometry.LineStep(), &first, &last);
    EXPECT_EQ(last, lastLine * kLineHeight - 1) << "one step up hides exactly that line";
    EXPECT_TRUE(geometry.InView(range.maximum, kLength - 1, kLength));
}

TEST(HugeDocument, OneTiBShowsItsLastLineAtTheBottom) {
    ScratchDir dir;
    constexpr int64 kSize = int64(1) << 40;
    if (!MakeSparse(dir.Path("tera.bin"), kSize)) GTEST_SKIP() << "the file system holds no file of 1 TiB";
    Editor editor({dir.Path("tera.bin")});
    HEWindow* w = editor.Document("tera.bin");
    ASSERT_NE(w, nullptr);
    editor.driver.Key(w, B_DOWN_ARROW, B_COMMAND_KEY);
    auto [value, maximum, caretShown, offsetDigits] = editor.Read(w, [&] {
        SyncScrollBar* bar = Editor::Bar(w);
        double minimum, most;
        bar->GetRange(&minimum, &most);
        DataPane* pane = Editor::Pane(w);
        BRect caret = pane->CaretRect();
        bool shown = caret.top >= pane->Bounds().top && caret.bottom <= pane->Bounds().bottom;
        return std::make_tuple(bar->Value(), most, shown,
                               dynamic_cast<OffsetPane*>(w->FindView("offsetpane"))->Digits());
    });
    EXPECT_EQ(value, maximum);
    EXPECT_TRUE(caretShown);
    EXPECT_EQ(offsetDigits, 11);  // 10000000000
    editor.driver.Key(w, B_UP_ARROW, B_COMMAND_KEY);
    EXPECT_EQ(editor.Read(w, [&] { return Editor::Bar(w)->Value(); }), 0);
}

}  // namespace
