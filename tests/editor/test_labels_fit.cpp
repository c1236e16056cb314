// The fixed frames of the panels, the status line, the About credits and the
// alerts hold their texts in the plain and bold fonts: every label measured
// against the room its frame leaves.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <Alert.h>
#include <Button.h>
#include <CheckBox.h>
#include <MenuField.h>
#include <TextControl.h>

#include "AboutWindow.h"
#include "EditorDriver.h"
#include "EditorTestSupport.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

// The room a control's frame leaves for its label, and the label's width in
// the control's own font.
struct Fit {
    std::string label;
    float width;
    float room;
};

Fit MeasureControl(BView* view) {
    BFont font;
    view->GetFont(&font);
    auto measured = [&](const char* label, float room) { return Fit{label, std::ceil(font.StringWidth(label)), room}; };
    float frameWidth = view->Bounds().Width() + 1;
    // A label left of a divider must end before the field does, with a gap.
    if (auto* field = dynamic_cast<BTextControl*>(view)) return measured(field->Label(), field->Divider() - 2);
    if (auto* menu = dynamic_cast<BMenuField*>(view)) return measured(menu->Label(), menu->Divider() - 2);
    // A check box's label starts 18 pixels in, right of the box.
    if (auto* check = dynamic_cast<BCheckBox*>(view)) return measured(check->Label(), frameWidth - 18);
    // A button's label stays inside its outline, the default ring and the
    // bevel: four pixels each side.
    if (auto* button = dynamic_cast<BButton*>(view)) return measured(button->Label(), frameWidth - 8);
    return Fit{"?", 0, -1};
}

}  // namespace

TEST(LabelsFit, PanelControlsHoldTheirLabels) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", "AB")});
    HEWindow* w = editor.Document("doc.bin");
    editor.Choose(w, std::string("Find/Find") + apptest::kEllipsis);
    editor.Choose(w, std::string("Find/Go To") + apptest::kEllipsis);
    struct Row {
        const char* window;
        const char* view;
    } rows[] = {
        {"Find", "modemenu"}, {"Find", "findtext"}, {"Find", "replacetext"}, {"Find", "wrapcheck"}, {"Find", "findB"},
        {"Find", "replaceB"}, {"Find", "repfindB"}, {"Find", "repallB"},     {"Goto", "offset"},    {"Goto", "goB"},
    };
    for (const Row& row : rows) {
        BWindow* panel = editor.driver.FindWindow(row.window);
        ASSERT_NE(panel, nullptr) << row.window;
        Fit fit = editor.Read(panel, [&] { return MeasureControl(panel->FindView(row.view)); });
        EXPECT_GT(fit.room, 0) << row.view;
        EXPECT_LE(fit.width, fit.room) << row.window << " " << row.view << " \"" << fit.label << "\"";
    }
}

// The status line's widest texts: the long form with ten decimal digits and
// eight hexadecimal ones, every digit the font's widest, at each grouping
// (the window, and so the line, is narrowest at 32 bits).
TEST(LabelsFit, StatusLineHoldsItsWidestTextAtEveryGrouping) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", "AB")});
    HEWindow* w = editor.Document("doc.bin");
    auto widest = [](const BFont& font, const char* digits) {
        char best = digits[0];
        for (const char* d = digits; *d; d++)
            if (font.StringWidth(d, 1) > font.StringWidth(&best, 1)) best = *d;
        return best;
    };
    for (const char* grouping : {"8 Bit", "16 Bit", "32 Bit"}) {
        editor.Choose(w, std::string("Display/Separator/") + grouping);
        auto [text, width, room] = editor.Read(w, [&] {
            BView* status = w->FindView("statuspane");
            BFont font;
            status->GetFont(&font);
            std::string n(10, widest(font, "0123456789"));
            std::string hex(8, widest(font, "0123456789ABCDEF"));
            std::string line = "Selection: " + n + " (0x" + hex + ") bytes from " + hex + " to " + hex;
            // Drawn from x = 4, inside the box's two-pixel border.
            float space = status->Bounds().Width() + 1 - 4 - 2;
            return std::make_tuple(line, std::ceil(font.StringWidth(line.c_str())), space);
        });
        EXPECT_LE(width, room) << grouping << ": \"" << text << "\"";
    }
}

// The credits, at rest after their scroll, stay inside the strip and apart:
// no stroke of one line meets a stroke of the next (8-connected ink that
// reaches the bodies of two lines), though a comma may dip towards it.
TEST(LabelsFit, AboutCreditsFitTheStripAndDoNotTouch) {
    ScratchDir dir;
    Editor editor({dir.Write("doc.bin", "AB")});
    HEWindow* w = editor.Document("doc.bin");
    editor.Choose(w, "File/About Tarnwicket");
    BWindow* about = editor.driver.FindWindow("About Tarnwicket");
    ASSERT_NE(about, nullptr);
    // The strip is window rows 100 to 149, showing its own rows 30 to 79, so
    // the baselines 50, 60 and 70 fall at window rows 120, 130 and 140.
    const int32 width = 248, top = 100, height = 50;
    std::vector<int32> ink(size_t(width * height), 0);
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) {
            rgb_color c = editor.driver.PixelColor(about, BPoint(float(x), float(top + y)));
            ink[size_t(y * width + x)] = std::max({c.red, c.green, c.blue}) >= 64;
        }
    for (int32 y = 0; y < height; y++) {
        EXPECT_FALSE(ink[size_t(y * width)] || ink[size_t(y * width + width - 1)] || ink[size_t(y * width + width - 2)])
            << "a credit line reaches the strip's edge at window row " << top + y;
    }
    // Labels each stroke by flood fill and notes which lines' bodies (the
    // five rows above each baseline) it reaches.
    auto body = [&](int32 y) {
        for (int32 line = 0; line < 3; line++) {
            int32 baseline = 20 + 10 * line;
            if (y >= baseline - 5 && y < baseline) return 1 << line;
        }
        return 0;
    };
    std::vector<int32> seen(ink.size(), 0);
    int32 strokes = 0;
    for (size_t start = 0; start < ink.size(); start++) {
        if (!ink[start] || seen[start]) continue;
        strokes++;
        int32 lines = 0;
        std::vector<size_t> todo{start};
        seen[start] = 1;
        while (!todo.empty()) {
            size_t at = todo.back();
            todo.pop_back();
            int32 x = int32(at) % width, y = int32(at) / width;
            lines |= body(y);
            for (int32 dy = -1; dy <= 1; dy++)
                for (int32 dx = -1; dx <= 1; dx++) {
                    int32 nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    size_t next = size_t(ny * width + nx);
                    if (ink[next] && !seen[next]) {
                        seen[next] = 1;
                        todo.push_back(next);
                    }
                }
        }
        EXPECT_TRUE(lines == 0 || (lines & (lines - 1)) == 0)
            << "strokes of two credit lines meet (lines mask " << lines << ")";
    }
    EXPECT_GT(strokes, 20) << "the credits show";
}

// Alerts size themselves to their text, but a question mark after a space
// must not be left alone on the last line, whatever the file's name.
TEST(LabelsFit, RevertQuestionNeverLeavesItsMarkAlone) {
    ScratchDir dir;
    std::vector<std::string> names;
    for (size_t n = 1; n <= 60; n++)
        names.push_back(std::string(n, 'a') + ".bin");
    for (const std::string& name : names) {
        Editor editor({dir.Write(name, "AB")});
        HEWindow* w = editor.Document(name);
        editor.driver.Key(w, '0');  // modified, so that Revert is offered
        editor.Choose(w, std::string("File/Revert") + apptest::kEllipsis);
        std::vector<std::string> lines = editor.driver.AlertLines();
        ASSERT_FALSE(lines.empty()) << name;
        for (const std::string& line : lines)
            EXPECT_NE(line, "?") << name;
        EXPECT_EQ(lines.back().back(), '?') << name;
        editor.driver.AnswerAlert("Cancel");
    }
}
