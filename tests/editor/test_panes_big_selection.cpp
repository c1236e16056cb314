// A selection of more than 100 MiB, whose region reaches far beyond the
// coordinates a fixed-point or 32-bit drawing path holds exactly: the hex
// column shows every byte in view inverted, and the text column grey,
// exactly when it is selected, through Select All, its removal and
// Shift+arrows from either end.
#include <string>

#include "PaneScenario.h"

using panetest::OneDocument;

namespace {

constexpr int32 kLength = (100 << 20) + 7;

const uint32 kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kGrey = 0xFFC8C8C8;

// The bottom-left blank pixel of every byte's cells in view, checked against
// the selection: black in the hex column and grey in the text column inside
// it, white outside.
void ExpectCellsShow(OneDocument& doc, int32 start, int32 end, const char* what) {
    struct Cell {
        int32 index;
        BPoint hex, text;
    };
    std::vector<Cell> cells = doc.Read([&] {
        DataPane* pane = doc.Pane();
        BRect bounds = pane->Bounds();
        int32 lh = pane->metrics->lineHeight;
        int64 firstLine = int64(bounds.top) / lh + 1, lastLine = int64(bounds.bottom) / lh - 1;
        std::vector<Cell> in;
        for (int64 line = firstLine; line <= lastLine; line++) {
            for (int32 column = 0; column < 16; column++) {
                int64 index = line * 16 + column;
                if (index >= pane->document->Length()) break;
                auto blank = [&](BView* view, BPoint p) {
                    return doc.w->ConvertFromScreen(view->ConvertToScreen(BPoint(p.x + 1, p.y + float(lh - 1))));
                };
                TextPane* text = apptest::Editor::Text(doc.w);
                in.push_back({int32(index), blank(pane, pane->IndexToPoint(int32(index), 0)),
                              blank(text, text->IndexToPoint(int32(index), 0))});
            }
        }
        return in;
    });
    ASSERT_GT(cells.size(), 32u) << what;
    int wrong = 0;
    for (const Cell& cell : cells) {
        bool selected = cell.index >= start && cell.index < end;
        uint32 hex = doc.driver().Pixel(doc.w, cell.hex), text = doc.driver().Pixel(doc.w, cell.text);
        if ((hex != (selected ? kBlack : kWhite) || text != (selected ? kGrey : kWhite)) && ++wrong <= 4)
            ADD_FAILURE() << what << ": byte " << cell.index << (selected ? " selected" : " not selected") << " shows "
                          << std::hex << hex << " and " << text;
    }
    EXPECT_EQ(wrong, 0) << what;
}

}  // namespace

TEST(PaneBigSelection, HexColumnInvertsExactlyTheSelectedBytes) {
    OneDocument doc(std::string(size_t(kLength), '\0'));
    struct Step {
        const char* what;
        uint32 key, modifiers;
        bool has;
        int32 start, end;  // the selection after the step
    } steps[] = {
        {"Select All", 'a', B_COMMAND_KEY, true, 0, kLength},
        {"Right", B_RIGHT_ARROW, 0, false, 0, 0},
        {"Shift+Left twice", B_LEFT_ARROW, B_SHIFT_KEY, true, kLength - 1, kLength},
        {"", B_LEFT_ARROW, B_SHIFT_KEY, true, kLength - 2, kLength},
        {"Command+Up", B_UP_ARROW, B_COMMAND_KEY, false, 0, 0},
        {"Command+Shift+Down", B_DOWN_ARROW, B_COMMAND_KEY | B_SHIFT_KEY, true, 0, kLength},
        {"Right again", B_RIGHT_ARROW, 0, false, 0, 0},
        {"Shift+Up", B_UP_ARROW, B_SHIFT_KEY, true, kLength - 16, kLength},
        {"Shift+Down back", B_DOWN_ARROW, B_SHIFT_KEY, false, 0, 0},
    };
    for (const Step& step : steps) {
        doc.driver().Key(doc.w, step.key, step.modifiers);
        if (step.what[0] == '\0') continue;  // the first half of a pair checked after its second key
        auto s = doc.State();
        ASSERT_EQ(s.has, step.has) << step.what;
        if (step.has) {
            ASSERT_EQ(s.start, step.start) << step.what;
            ASSERT_EQ(s.end, step.end) << step.what;
            ExpectCellsShow(doc, s.start, s.end, step.what);
        } else {
            EXPECT_EQ(doc.StatusText(), "Selection: None") << step.what;
            ExpectCellsShow(doc, 0, 0, step.what);
        }
    }
}
