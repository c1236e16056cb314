// Caret moves, selection by keys and commands, typing, deleting and undo in
// the data pane, off-window: the pane's state is the behaviour.
#include "PaneFixture.h"

using namespace panetest;

namespace {

void Send(DataPane* pane, uint32 what) {
    BMessage message(what);
    pane->MessageReceived(&message);
}

struct Caret {
    int64 index;
    bool atLineEnd;
    bool operator==(const Caret& o) const { return index == o.index && atLineEnd == o.atLineEnd; }
};

std::ostream& operator<<(std::ostream& out, const Caret& c) {
    return out << c.index << (c.atLineEnd ? " (line end)" : "");
}

Caret CaretOf(DataPane* p) { return {p->state.caretIndex, p->state.caretAtLineEnd}; }

}  // namespace

TEST(PaneCaret, ArrowKeysAndTheLineEndRules) {
    // A 40-byte document: lines 0 and 1 full, 8 bytes on line 2.
    struct Row {
        const char* what;
        Caret from;
        std::vector<int32> deltas;  // arrow presses: -1 Left, +1 Right, -16 Up, +16 Down
        Caret to;
    } rows[] = {
        {"Left at a line start goes to the previous line's end first", {16, false}, {-1}, {16, true}},
        {"then one byte back", {16, false}, {-1, -1}, {15, false}},
        {"Right from a line's last byte goes to the line end", {15, false}, {1}, {16, true}},
        {"then to the next line's start at the same index", {15, false}, {1, 1}, {16, false}},
        {"Down with fewer than 16 bytes after the caret", {30, false}, {16}, {40, false}},
        {"Up with fewer than 16 bytes before it", {5, false}, {-16}, {0, false}},
        {"Up from a later line's start is a whole line, not a line end", {32, false}, {-16}, {16, false}},
        {"Up and Down keep a line-end caret at the line end", {32, true}, {-16}, {16, true}},
        {"Up to index 0 cannot stay at a line end", {16, true}, {-16}, {0, false}},
        {"Left at 0 stays", {0, false}, {-1}, {0, false}},
        {"Right at the end stays", {40, false}, {1}, {40, false}},
    };
    for (const Row& r : rows) {
        PaneRig rig(std::string(40, 'x'));
        DataPane* p = rig.pane.get();
        p->state.caretIndex = r.from.index;
        p->state.caretAtLineEnd = r.from.atLineEnd;
        for (int32 d : r.deltas)
            p->ArrowKeyControl(d, false);
        EXPECT_EQ(CaretOf(p), r.to) << r.what;
        EXPECT_EQ(p->state.anchorIndex, r.to.index) << r.what;
        EXPECT_FALSE(p->state.hasSelection) << r.what;
    }
}

TEST(PaneCaret, ArrowsWithASelectionGoToItsEnds) {
    struct Row {
        int32 start, end, delta;
        Caret to;
    } rows[] = {
        {5, 9, -1, {5, false}},
        {5, 9, 1, {9, false}},
        {5, 9, -16, {5, false}},
        // A one-byte selection ending on a line boundary: the caret lands on
        // the selection's ends, never only at a line end beside them.
        {15, 16, -1, {15, false}},
        {16, 17, -1, {16, false}},
        {16, 17, 1, {17, false}},
    };
    for (const Row& r : rows) {
        PaneRig rig(std::string(40, 'x'));
        DataPane* p = rig.pane.get();
        p->state.caretIndex = r.end;
        p->Select(r.start, r.end);
        p->ArrowKeyControl(r.delta, false);
        EXPECT_EQ(CaretOf(p), r.to) << r.start << ".." << r.end << " by " << r.delta;
        EXPECT_FALSE(p->state.hasSelection);
    }
}

TEST(PaneSelection, ShiftArrowsGrowAndShrinkFromTheAnchor) {
    PaneRig rig(std::string(40, 'x'));
    DataPane* p = rig.pane.get();
    p->state.caretIndex = p->state.anchorIndex = 5;
    for (int i = 0; i < 3; i++)
        p->ArrowKeyControl(1, true);
    EXPECT_TRUE(p->state.hasSelection);
    EXPECT_EQ(p->state.selectionStart, 5);
    EXPECT_EQ(p->state.selectionEnd, 8);
    for (int i = 0; i < 3; i++)
        p->ArrowKeyControl(-1, true);
    EXPECT_FALSE(p->state.hasSelection);
    EXPECT_EQ(p->state.caretIndex, 5);
    // Past the anchor the selection turns round.
    p->ArrowKeyControl(-16, true);
    EXPECT_EQ(p->state.selectionStart, 0);
    EXPECT_EQ(p->state.selectionEnd, 5);

    // With the anchor at the selection's end, the moving end is its start.
    p->Unselect();
    p->state.caretIndex = p->state.anchorIndex = 20;
    for (int i = 0; i < 3; i++)
        p->ArrowKeyControl(-1, true);
    p->ArrowKeyControl(1, true);
    EXPECT_EQ(p->state.selectionStart, 18);
    EXPECT_EQ(p->state.selectionEnd, 20);
}

TEST(PaneSelection, NavigationCommands) {
    struct Row {
        uint32 code;
        Caret from;
        bool selected;
        int32 start, end;
        Caret to;
    } rows[] = {
        {kGotoTop, {20, false}, false, 0, 0, {0, false}},
        {kGotoBottom, {3, false}, false, 0, 0, {33, false}},
        // One byte left after a line-end caret: it still reaches the end.
        {kGotoBottom, {32, true}, false, 0, 0, {33, false}},
        {kSelectToTop, {20, false}, true, 0, 20, {0, false}},
        {kSelectToBottom, {20, false}, true, 20, 33, {33, false}},
        {kSelectAll, {20, false}, true, 0, 33, {33, false}},
    };
    for (const Row& r : rows) {
        PaneRig rig(std::string(33, 'x'));
        DataPane* p = rig.pane.get();
        p->state.caretIndex = p->state.anchorIndex = r.from.index;
        p->state.caretAtLineEnd = r.from.atLineEnd;
        Send(p, r.code);
        EXPECT_EQ(p->state.hasSelection, r.selected) << r.code;
        if (r.selected) {
            EXPECT_EQ(p->state.selectionStart, r.start) << r.code;
            EXPECT_EQ(p->state.selectionEnd, r.end) << r.code;
        }
        EXPECT_EQ(p->state.caretIndex, r.to.index) << r.code;
    }
}

TEST(PaneSelection, GotoSelectsTheByteOrBeeps) {
    PaneRig rig(std::string(300, 'x'), 2, 4);
    DataPane* p = rig.pane.get();
    for (int32 offset : {300, -1, INT32_MIN}) {
        int32 before = Beeps();
        p->Goto(offset);
        EXPECT_EQ(Beeps(), before + 1) << offset;
        EXPECT_FALSE(p->state.hasSelection) << offset;
    }
    // Out of view: the byte's line lands a third of the way down.
    p->Goto(299);
    EXPECT_EQ(p->state.selectionStart, 299);
    EXPECT_EQ(p->state.selectionEnd, 300);
    double min, max;
    rig.bar->GetRange(&min, &max);
    // The pane is one row short of its lines, as in the window.
    double wanted = double(299 / 16 * rig.lh() - (4 * rig.lh() - 2) / 3);
    EXPECT_EQ(rig.bar->Value(), std::min(wanted, max));
    // Already in view: no scroll.
    double value = rig.bar->Value();
    p->Goto(298);
    EXPECT_EQ(rig.bar->Value(), value);
}

TEST(PaneSelection, ScrollToSelectionShowsTheWholeSelection) {
    // A pane one row short of 4 lines over 20 lines of bytes.
    PaneRig rig(std::string(320, 'x'), 2, 4);
    DataPane* p = rig.pane.get();
    int32 lh = rig.lh(), third = (4 * lh - 2) / 3;
    struct Row {
        const char* what;
        int32 start, end;
        double before, after;
    } rows[] = {
        {"wholly visible: no scroll", 16, 40, 0, 0},
        {"first line visible, the cell after the last byte not", 80, 120, double(4 * lh), double(5 * lh - third)},
        {"above the view", 0, 2, double(10 * lh), 0},
        {"near the end: as far as the range goes", 318, 320, 0, double(21 * lh - (4 * lh - 1))},
    };
    for (const Row& r : rows) {
        rig.bar->SetValue(r.before);
        p->Select(r.start, r.end);
        p->ScrollToSelection();
        EXPECT_EQ(rig.bar->Value(), r.after) << r.what;
    }
}

TEST(PaneTyping, DigitsPairUpIntoBytes) {
    struct Row {
        const char* what;
        std::string start;
        int32 caret;
        std::string keys;
        std::string bytes;
        int32 caretAfter;
    } rows[] = {
        {"A B C D into an empty document", "", 0, "ABCD", "\xAB\xCD", 2},
        {"lower case", "", 0, "ef", "\xEF", 1},
        {"a third digit starts a new byte", "", 0, "123", "\x12\x30", 2},
        {"inserted, never overwritten", "\x01\x02", 1, "FF", std::string("\x01\xFF\x02", 3), 2},
        {"Backspace removes a half-typed byte", "\x01", 1,
         "7\x08"
         "5",
         std::string("\x01\x50", 2), 2},
        {"Backspace at 0 does nothing", "\x01", 0, "\x08", "\x01", 0},
        {"Delete at the end does nothing", "\x01", 1, "\x7F", "\x01", 1},
        {"Delete removes the byte after the caret", "\x01\x02\x03", 1, "\x7F", "\x01\x03", 1},
    };
    for (const Row& r : rows) {
        PaneRig rig(r.start);
        DataPane* p = rig.pane.get();
        p->state.caretIndex = p->state.anchorIndex = r.caret;
        int32 before = Beeps();
        rig.Keys(r.keys);
        EXPECT_EQ(rig.Bytes(), r.bytes) << r.what;
        EXPECT_EQ(p->state.caretIndex, r.caretAfter) << r.what;
        EXPECT_EQ(Beeps(), before) << r.what;
    }
}

TEST(PaneTyping, AMoveBetweenTheDigitsEndsTheByte) {
    PaneRig rig(std::string(4, '\0'));
    DataPane* p = rig.pane.get();
    rig.Keys("7");
    p->ArrowKeyControl(1, false);
    rig.Keys("1");
    EXPECT_EQ(rig.Bytes(), std::string("\x70\x00\x10\x00\x00\x00", 6));
    EXPECT_TRUE(p->IsModified());
}

TEST(PaneTyping, OtherKeysBeepOncePerByte) {
    PaneRig rig("\x01");
    struct Row {
        std::string bytes;
        int32 beeps;
    } rows[] = {{"g", 1}, {" ", 1}, {"\x01", 1} /* Home */, {"\t", 1}, {"\n", 1}, {"\xC3\xA9", 2}};
    for (const Row& r : rows) {
        int32 before = Beeps();
        rig.pane->KeyDown(r.bytes.data(), int32(r.bytes.size()));
        EXPECT_EQ(Beeps() - before, r.beeps) << r.bytes;
    }
    EXPECT_EQ(rig.Bytes(), "\x01");
    EXPECT_FALSE(rig.pane->IsModified());
}

TEST(PaneUndo, TypingOverASelectionAndUndo) {
    PaneRig rig("0123456789abcdef");
    DataPane* p = rig.pane.get();
    p->Select(5, 10);
    rig.Keys("7");
    EXPECT_EQ(rig.Bytes(),
              "01234\x70"
              "abcdef");
    EXPECT_EQ(p->state.caretIndex, 6);
    EXPECT_TRUE(rig.undo->IsEnabled());
    EXPECT_STREQ(rig.undo->Label(), "Undo");

    Send(p, kUndo);
    EXPECT_EQ(rig.Bytes(), "0123456789abcdef");
    EXPECT_TRUE(p->state.hasSelection);
    EXPECT_EQ(p->state.selectionStart, 5);
    EXPECT_EQ(p->state.selectionEnd, 10);
    EXPECT_FALSE(rig.undo->IsEnabled());
    EXPECT_STREQ(rig.undo->Label(), "Can't Undo");
    // The bytes differ from what was saved last, whatever that was.
    EXPECT_TRUE(p->IsModified());
}

TEST(PaneUndo, ReturnsToTheLastCheckpoint) {
    // No checkpoint since loading: back to the file as loaded.
    PaneRig rig("abc");
    DataPane* p = rig.pane.get();
    rig.Keys("1234\x08");
    Send(p, kUndo);
    EXPECT_EQ(rig.Bytes(), "abc");
    EXPECT_EQ(p->state.caretIndex, 0);

    // Delete takes a checkpoint: typing after it is undone together with it.
    p->Select(0, 1);
    Send(p, kDeleteSelection);
    EXPECT_TRUE(rig.undo->IsEnabled());  // taken, then the deletion enables it
    EXPECT_EQ(rig.Bytes(), "bc");
    rig.Keys("99");
    Send(p, kUndo);
    EXPECT_EQ(rig.Bytes(), "abc");
    EXPECT_EQ(p->state.selectionStart, 0);
    EXPECT_EQ(p->state.selectionEnd, 1);

    // Cut with nothing selected still takes a checkpoint.
    p->ArrowKeyControl(1, false);
    rig.Keys("5");
    EXPECT_TRUE(rig.undo->IsEnabled());
    Send(p, B_CUT);
    EXPECT_FALSE(rig.undo->IsEnabled());
    EXPECT_STREQ(rig.undo->Label(), "Can't Undo");

    // The second digit after that checkpoint completes the byte in place;
    // Undo still gives back the byte as it was at the checkpoint.
    rig.Keys("6");
    EXPECT_EQ(rig.Bytes(),
              "a\x56"
              "bc");
    Send(p, kUndo);
    EXPECT_EQ(rig.Bytes(),
              "a\x50"
              "bc");
}

TEST(PanePaste, OneByteBeforeALinesLastByteLeavesTheCaretAtTheLineEnd) {
    TestClipboard clipboard;
    clipboard.SetText("AB");
    PaneRig rig(std::string(40, 'x'));
    DataPane* p = rig.pane.get();
    p->state.caretIndex = p->state.anchorIndex = 15;
    BMessage paste(B_PASTE);
    p->MessageReceived(&paste);
    EXPECT_EQ(rig.Bytes().substr(14, 3), "x\xABx");
    EXPECT_EQ(CaretOf(p), (Caret{16, true}));
    // Drawn after line 0's last byte, not at the start of line 1.
    EXPECT_EQ(p->CaretRect().top, 0);
}

// Typed digits take no checkpoint; the paste after them does, so Undo
// removes only the pasted bytes.
TEST(PanePaste, TakesACheckpointBeforeItChangesAnything) {
    TestClipboard clipboard;
    clipboard.SetText("01 02");
    PaneRig rig(std::string(8, 'x'));
    DataPane* p = rig.pane.get();
    p->state.caretIndex = p->state.anchorIndex = 8;
    rig.Keys("41");
    BMessage paste(B_PASTE), undo(kUndo);
    p->MessageReceived(&paste);
    EXPECT_EQ(rig.Bytes(), "xxxxxxxxA\x01\x02");
    p->MessageReceived(&undo);
    EXPECT_EQ(rig.Bytes(), "xxxxxxxxA");
    EXPECT_EQ(p->state.caretIndex, 9);
}

TEST(PaneUndo, RevertLeavesNothingToUndo) {
    PaneRig rig("abcdef");
    DataPane* p = rig.pane.get();
    p->Select(2, 6);
    Send(p, kDeleteSelection);
    ASSERT_TRUE(rig.undo->IsEnabled());
    // The window reloads a shorter file, then resets the pane.
    rig.doc->Replace(Document::InMemoryStore(reinterpret_cast<const unsigned char*>("xy"), 2));
    p->ReinitAfterRevert();
    EXPECT_FALSE(rig.undo->IsEnabled());
    EXPECT_EQ(p->state.caretIndex, 0);
    EXPECT_FALSE(p->state.hasSelection);
    Send(p, kUndo);  // even if invoked, it cannot reach past the new length
    EXPECT_EQ(rig.Bytes(), "xy");
    EXPECT_FALSE(p->state.hasSelection);
    EXPECT_LE(p->state.caretIndex, 2);
}
