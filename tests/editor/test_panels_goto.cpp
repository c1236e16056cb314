// The Go To panel: reading the offset, typing restrictions, Enter, and the
// road to the document window.
#include <TextControl.h>

#include "EditorTestSupport.h"
#include "EditorDriver.h"
#include "GotoPanel.h"

using apptest::Editor;
using apptest::ScratchDir;

// Read as a C library's "%lx" reads, with at most eight digits after the
// prefix: what typing allows, and what pasting can bring.
TEST(GotoPanelOffset, ReadsHexWithSignAndPrefixAtMostEightDigits) {
    struct Row {
        const char* text;
        int32 offset;
    } rows[] = {
        {"", 0},
        {"ff", 255},
        {"10", 16},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"80000000", INT32_MIN},
        {"FFFFFFFF", -1},
        {"aBc", 0xABC},
        {"123456789", 0x12345678},  // a ninth digit (pasted) is not read
        {"  1f", 0x1F},
        {"\t\n\v\f\r1f", 0x1F},
        {"0x100", 0x100},
        {"0X1f", 0x1F},
        {"0x123456789", 0x12345678},  // eight digits after the prefix
        {"+10", 0x10},
        {"-1", -1},
        {"-0", 0},
        {"-10", -16},
        {" +0x20", 0x20},
        {"-0x10", -16},
        {"0", 0},
        {"00000010", 0x10},
        {"zz", -1},  // no number at all: refused by the document
        {" ", -1},
        {"+", -1},
        {"- 1", -1},
        {"12zz", 0x12},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GotoPanel::ParseOffset(row.text), row.offset) << '"' << row.text << '"';
}

TEST(GotoPanelRoad, OffsetsSelectOrBeep) {
    ScratchDir dir;
    std::string bytes(300, '\0');
    Editor editor({dir.Write("other.bin", "x"), dir.Write("doc.bin", bytes)});
    HEWindow* w = editor.Document("doc.bin");
    HEWindow* other = editor.Document("other.bin");
    editor.Choose(w, std::string("Find/Go To") + apptest::kEllipsis);
    auto* panel = dynamic_cast<GotoPanel*>(editor.driver.FindWindow("Goto"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(editor.driver.ActiveWindow(), panel);

    auto field = [&] {
        return editor.Read(panel,
                           [&] { return std::string(static_cast<BTextControl*>(panel->FindView("offset"))->Text()); });
    };
    auto setField = [&](const std::string& text) {
        editor.driver.WithLocked(panel,
                                 [&] { static_cast<BTextControl*>(panel->FindView("offset"))->SetText(text.c_str()); });
    };
    auto selection = [&] {
        return editor.Read(w, [&] {
            PaneState s = Editor::Pane(w)->state;
            return s.hasSelection ? std::make_pair(s.selectionStart, s.selectionEnd)
                                  : std::make_pair(int64(-1), int64(-1));
        });
    };

    // Typing: hex digits only, eight at most.
    editor.driver.Type(panel, "1 G-x2345678Z9");
    EXPECT_EQ(field(), "12345678");

    struct Row {
        const char* text;
        std::pair<int64, int64> selected;
        int beeps;
    } rows[] = {
        {"", {0, 1}, 0},           {"ff", {255, 256}, 0},
        {"10", {16, 17}, 0},       {"12B", {0x12B, 0x12C}, 0},  // the last byte (length 300 = 0x12C)
        {"12C", {-1, -1}, 1},                                   // the length itself
        {"FFFFFFFF", {-1, -1}, 1},                              // -1
    };
    for (const Row& row : rows) {
        editor.driver.WithLocked(w, [&] { Editor::Pane(w)->Select(0, 0); });
        editor.driver.Activate(other);  // the command brings its window forward
        editor.driver.Activate(w);
        editor.driver.Activate(panel);
        setField(row.text);
        editor.driver.ResetBeepCount();
        editor.driver.Key(panel, B_ENTER);  // Enter presses Go
        EXPECT_EQ(selection(), row.selected) << row.text;
        EXPECT_EQ(editor.driver.BeepCount(), row.beeps) << row.text;
        EXPECT_EQ(editor.driver.ActiveWindow(), w) << row.text;
        EXPECT_EQ(field(), row.text) << "the field keeps its text";
    }
    // The panel aims at the window activated last.
    editor.driver.Activate(other);
    editor.driver.Activate(panel);
    setField("0");
    editor.ClickView(panel, "goB");
    EXPECT_TRUE(editor.Read(other, [&] { return Editor::Pane(other)->state.hasSelection; }));
    EXPECT_EQ(editor.driver.ActiveWindow(), other);
}

TEST(GotoPanelRoad, CloseBoxHidesAndKeepsTheText) {
    Editor editor;
    HEWindow* w = editor.Document("Untitled 1");
    editor.Choose(w, std::string("Find/Go To") + apptest::kEllipsis);
    auto* panel = dynamic_cast<GotoPanel*>(editor.driver.FindWindow("Goto"));
    ASSERT_NE(panel, nullptr);
    editor.driver.Type(panel, "abc");
    editor.driver.Close(panel);
    EXPECT_TRUE(editor.Read(panel, [&] { return panel->IsHidden(); }));
    // An empty document refuses every offset, also after the panel was hidden.
    editor.driver.ResetBeepCount();
    editor.Choose(w, std::string("Find/Go To") + apptest::kEllipsis);
    EXPECT_FALSE(editor.Read(panel, [&] { return panel->IsHidden(); }));
    EXPECT_EQ(
        editor.Read(panel, [&] { return std::string(static_cast<BTextControl*>(panel->FindView("offset"))->Text()); }),
        "abc");
    editor.driver.Key(panel, B_ENTER);
    EXPECT_EQ(editor.driver.BeepCount(), 1);
}

// The panel's target closed; another document is open: it takes the command.
TEST(GotoPanelRoad, CommandAfterTheTargetClosedGoesToTheFrontDocument) {
    ScratchDir dir;
    Editor editor({dir.Write("a.bin", "AAAA"), dir.Write("b.bin", "BBBB")});
    HEWindow* a = editor.Document("a.bin");
    HEWindow* b = editor.Document("b.bin");
    editor.driver.Activate(b);
    editor.Choose(b, std::string("Find/Go To") + apptest::kEllipsis);
    auto* panel = editor.driver.FindWindow("Goto");
    editor.driver.Close(b);
    editor.driver.Activate(panel);
    editor.driver.Type(panel, "1");
    editor.driver.ResetBeepCount();
    editor.driver.Key(panel, B_ENTER);
    EXPECT_EQ(editor.driver.BeepCount(), 0);
    auto selection = editor.Read(a, [&] {
        const PaneState& s = Editor::Pane(a)->state;
        return s.hasSelection ? std::make_pair(s.selectionStart, s.selectionEnd) : std::make_pair(int64(-1), int64(-1));
    });
    EXPECT_EQ(selection, std::make_pair(int64(1), int64(2)));
    EXPECT_EQ(editor.driver.ActiveWindow(), a);
}
