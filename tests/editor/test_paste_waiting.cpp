// A paste whose clipboard owner is slow or silent keeps the window live: the
// document's input waits in order until the text is in, and Escape, a close
// or the owner's failure gives the paste up with nothing changed.
#include <gtest/gtest.h>

#include <string>

#include <Errors.h>
#include <InterfaceDefs.h>

#include "PaneScenario.h"

namespace {

using panetest::OneDocument;

struct Look {
    std::string bytes;
    OneDocument::Selection state;
    bool modified;
    std::string undo;  // the Undo item's label
    bool operator==(const Look& o) const {
        return bytes == o.bytes && state.has == o.state.has && state.start == o.state.start &&
               state.end == o.state.end && state.caret == o.state.caret && modified == o.modified && undo == o.undo;
    }
};

Look LookAt(OneDocument& doc) {
    std::string undo = doc.Read([&] { return std::string(apptest::Editor::Item(doc.w, kUndo)->Label()); });
    return Look{doc.Bytes(), doc.State(), doc.editor.Modified(doc.w), undo};
}

// Caret after byte 2 with one byte typed, so that there is something to undo.
void Prepare(OneDocument& doc) {
    doc.driver().Activate(doc.w);
    doc.driver().Click(doc.w, doc.LeftHalf(2));
    doc.driver().Type(doc.w, "7");
    doc.driver().SetClipboardText("AA BB");
    doc.driver().HoldClipboard();
    doc.driver().ResetBeepCount();
}

// Ctrl+V, two digits, Shift+Left, Ctrl+X: with the clipboard answering at
// once, or kept waiting until the input has queued up.
Look PasteThenType(bool ownerWaits) {
    OneDocument doc(panetest::Counting(64));
    Prepare(doc);
    if (!ownerWaits) doc.driver().ReleaseClipboard();
    doc.driver().Key(doc.w, 'v', B_COMMAND_KEY);
    doc.driver().Type(doc.w, "12");
    doc.driver().Key(doc.w, B_LEFT_ARROW, B_SHIFT_KEY);
    doc.driver().Key(doc.w, 'x', B_COMMAND_KEY);
    if (ownerWaits) {
        EXPECT_EQ(doc.driver().WaitingClipboardReads(), 1);
        std::string before = panetest::Counting(64);
        before.insert(2, 1, char(0x70));
        EXPECT_EQ(doc.Bytes(), before) << "nothing happens while the paste waits";
        doc.driver().ReleaseClipboard();
    }
    EXPECT_EQ(doc.driver().BeepCount(), 0);
    return LookAt(doc);
}

TEST(PasteWaiting, InputWaitsInOrderUntilTheTextIsIn) {
    const Look direct = PasteThenType(false);
    EXPECT_EQ(PasteThenType(true), direct);
}

TEST(PasteWaiting, GivenUpWithNothingChanged) {
    struct Case {
        const char* name;
        enum { Escape, CloseThenCancel, TimedOut, NotText } how;
        int beeps;
    };
    const Case cases[] = {
        {"Escape", Case::Escape, 0},
        {"a close, then Cancel at the question", Case::CloseThenCancel, 0},
        {"the deadline", Case::TimedOut, 1},
        {"an owner that sent something other than text", Case::NotText, 1},
    };
    for (const Case& c : cases) {
        OneDocument doc(panetest::Counting(64));
        Prepare(doc);
        doc.driver().Key(doc.w, B_RIGHT_ARROW, B_SHIFT_KEY);
        const Look before = LookAt(doc);
        doc.driver().Key(doc.w, 'v', B_COMMAND_KEY);
        ASSERT_EQ(doc.driver().WaitingClipboardReads(), 1) << c.name;
        switch (c.how) {
        case Case::Escape:
            doc.driver().Key(doc.w, B_ESCAPE);
            doc.driver().ReleaseClipboard();
            break;
        case Case::CloseThenCancel:
            doc.driver().Close(doc.w);
            EXPECT_TRUE(doc.driver().AnswerAlert("Cancel")) << c.name;
            doc.driver().ReleaseClipboard();
            break;
        case Case::TimedOut:
            doc.driver().ReleaseClipboard(B_TIMED_OUT);
            break;
        case Case::NotText:
            doc.driver().ReleaseClipboard(B_BAD_DATA);
            break;
        }
        EXPECT_EQ(LookAt(doc), before) << c.name;
        EXPECT_EQ(doc.driver().BeepCount(), c.beeps) << c.name;
        // The window takes keys again at once, and a paste works again.
        doc.driver().Key(doc.w, 'v', B_COMMAND_KEY);
        EXPECT_NE(doc.Bytes(), before.bytes) << c.name;
    }
}

}  // namespace
