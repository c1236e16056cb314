// Short sequences of input for faults within reach of the random-use test
// (test_random_use.cpp), each showing one fault on its own.
#include <Button.h>

#include "FindPanel.h"
#include "PaneScenario.h"
#include "RandomUseChecks.h"

using panetest::Counting;

// Index 0 has no line-end position: a caret that reaches it with the flag of
// an earlier line end still moves with the first Right.
TEST(RandomUseFindings, RightFromIndexZeroAfterALineEndCaretMoves) {
    panetest::OneDocument doc(Counting(40));
    doc.driver().Click(doc.w, doc.RightHalf(15));  // caret 16 at the end of line 0
    ASSERT_TRUE(doc.State().atLineEnd);
    doc.driver().Click(doc.w, doc.LeftHalf(0), B_SHIFT_KEY);  // bytes 0 to 15
    doc.driver().Key(doc.w, B_DELETE);
    ASSERT_EQ(doc.State().caret, 0);
    doc.driver().Key(doc.w, B_RIGHT_ARROW);
    EXPECT_EQ(doc.State().caret, 1);
}

// After a revert the anchor is at the caret, so Shift+Right selects the
// first byte, not everything up to where the anchor stood before.
TEST(RandomUseFindings, ShiftArrowAfterRevertExtendsFromTheStart) {
    panetest::OneDocument doc(Counting(40));
    doc.driver().Click(doc.w, doc.LeftHalf(30));
    doc.driver().Type(doc.w, "7");
    doc.dir.Write("doc.bin", Counting(10));
    ASSERT_TRUE(doc.driver().ChooseMenuItem(doc.w, "File/Revert" + std::string(apptest::kEllipsis)));
    ASSERT_TRUE(doc.driver().AnswerAlert("Revert"));
    doc.driver().Key(doc.w, B_RIGHT_ARROW, B_SHIFT_KEY);
    auto s = doc.State();
    EXPECT_TRUE(s.has);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 1);
}

// Undo back to a state without a selection takes the found match away, and
// with it the Find panel's Replace buttons.
TEST(RandomUseFindings, UndoAfterAFindTurnsReplaceOff) {
    panetest::OneDocument doc(apptest::Bytes({0x41, 0x00, 0x41}));
    doc.driver().Type(doc.w, "7");  // no checkpoint: Undo returns to the file as loaded
    doc.editor.Command(doc.w, 'f');
    auto* panel = dynamic_cast<FindPanel*>(doc.driver().FindWindow("Find"));
    ASSERT_NE(panel, nullptr);
    doc.driver().Type(panel, "41");
    doc.driver().Key(panel, B_ENTER);
    ASSERT_TRUE(doc.State().has);
    ASSERT_TRUE(doc.Read([&] { return doc.Pane()->CanReplace(); }));
    doc.editor.Command(doc.w, 'z');
    EXPECT_FALSE(doc.State().has);
    EXPECT_FALSE(doc.Read([&] { return doc.Pane()->CanReplace(); }));
    EXPECT_FALSE(
        doc.editor.Read(panel, [&] { return static_cast<BButton*>(panel->FindView("replaceB"))->IsEnabled(); }));
}

// In UTF-8 mode a lead byte at the end of a line takes the rest of its
// character from the next line: deleting there redraws the lead's cell.
TEST(RandomUseFindings, AnEditAtALineStartRedrawsTheCharacterThatEndsTheLineAbove) {
    panetest::OneDocument doc(std::string(15, 'x') + apptest::Bytes({0xE2, 0x82, 0xAC}) + std::string(20, 'y'));
    doc.editor.Choose(doc.w, "Display/UTF-8 Correction");
    int32 lh = doc.Read([&] { return doc.Pane()->metrics->lineHeight; });
    doc.driver().Click(doc.w, doc.LeftHalf(17));
    doc.driver().Key(doc.w, B_BACKSPACE);  // E2 82 'y': no character
    EXPECT_EQ(randomuse::ScreenDifference(doc, lh), "");
}
