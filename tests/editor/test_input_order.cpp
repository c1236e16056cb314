// Input takes effect in the order it was made, whatever the window is doing:
// a burst of shortcuts, digits, arrows and clicks queued while the window is
// busy, or held by long work, ends as the same burst applied one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <InterfaceDefs.h>

#include "PaneScenario.h"

namespace {

using panetest::OneDocument;

struct Step {
    enum Kind { Key, Click, Wheel } kind;
    uint32 key = 0;  // Key: a character or key byte
    uint32 modifiers = 0;
    int32 byte = 0;  // Click: the byte whose cell is clicked
};

Step K(uint32 key, uint32 modifiers = 0) { return Step{Step::Key, key, modifiers, 0}; }
Step Cmd(char key, uint32 extra = 0) { return K(uint32(key), B_COMMAND_KEY | extra); }
Step ClickAt(int32 byte) { return Step{Step::Click, 0, 0, byte}; }
Step Scroll() { return Step{Step::Wheel, 0, 0, 0}; }

struct Burst {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Burst> kBursts = {
    // Select all, copy, to the end, two digits: one byte appended.
    {"select all, copy, end, digits", {Cmd('a'), Cmd('c'), K(B_DOWN_ARROW, B_COMMAND_KEY), K('1'), K('1')}},
    {"top, digits", {K(B_UP_ARROW, B_COMMAND_KEY), K('1'), K('1')}},
    {"select all, delete, digits", {Cmd('a'), K(B_DELETE), K('7'), K('e')}},
    {"click, digits, arrows, paste",
     {ClickAt(5), K('4'), K('2'), K(B_RIGHT_ARROW), K(B_RIGHT_ARROW, B_SHIFT_KEY), Cmd('x'), K(B_LEFT_ARROW), Cmd('v'),
      K('9')}},
    {"digits, undo, wheel, click, cut, paste",
     {K('a'), K('b'), Cmd('z'), Scroll(), ClickAt(40), K(B_DOWN_ARROW, B_SHIFT_KEY), Cmd('x'), K(B_UP_ARROW), Cmd('v'),
      K(B_BACKSPACE)}},
};

struct Outcome {
    std::string bytes;
    OneDocument::Selection state;
    bool modified;
};

// Points are found before the burst: the window cannot be asked while busy.
void Apply(OneDocument& doc, const std::vector<Step>& steps, const std::vector<BPoint>& points) {
    for (size_t i = 0; i < steps.size(); i++) {
        const Step& s = steps[i];
        switch (s.kind) {
        case Step::Key:
            doc.driver().Key(doc.w, s.key, s.modifiers);
            break;
        case Step::Click:
            doc.driver().Click(doc.w, points[i]);
            break;
        case Step::Wheel:
            doc.driver().Wheel(doc.w, points[i], 2);
            break;
        }
    }
}

enum class Mode { OneAtATime, Busy, Held };

Outcome RunBurst(const Burst& burst, Mode mode) {
    OneDocument doc(panetest::Counting(256));
    doc.driver().Activate(doc.w);
    std::vector<BPoint> points;
    for (const Step& s : burst.steps)
        points.push_back(s.kind == Step::Key ? BPoint() : doc.Byte(s.byte));
    switch (mode) {
    case Mode::OneAtATime:
        Apply(doc, burst.steps, points);
        break;
    case Mode::Busy:
        doc.driver().WhileBusy(doc.w, [&] { Apply(doc, burst.steps, points); });
        break;
    case Mode::Held:
        doc.driver().WithLocked(doc.w, [&] { doc.w->HoldInput(doc.w); });
        Apply(doc, burst.steps, points);
        EXPECT_EQ(doc.Bytes(), panetest::Counting(256)) << "nothing may change while held";
        doc.driver().WithLocked(doc.w, [&] { doc.w->ReleaseInput(doc.w); });
        doc.driver().WaitForIdle();
        break;
    }
    return Outcome{doc.Bytes(), doc.State(), doc.editor.Modified(doc.w)};
}

TEST(InputOrder, BurstEndsAsAppliedOneAtATime) {
    for (const Burst& burst : kBursts) {
        const Outcome expected = RunBurst(burst, Mode::OneAtATime);
        for (Mode mode : {Mode::Busy, Mode::Held}) {
            const char* how = mode == Mode::Busy ? "busy" : "held";
            const Outcome got = RunBurst(burst, mode);
            EXPECT_EQ(got.bytes, expected.bytes) << burst.name << ", " << how;
            EXPECT_EQ(got.state.has, expected.state.has) << burst.name << ", " << how;
            EXPECT_EQ(got.state.start, expected.state.start) << burst.name << ", " << how;
            EXPECT_EQ(got.state.end, expected.state.end) << burst.name << ", " << how;
            EXPECT_EQ(got.state.caret, expected.state.caret) << burst.name << ", " << how;
            EXPECT_EQ(got.modified, expected.modified) << burst.name << ", " << how;
        }
    }
}

// While held: the wheel and the scroll bar scroll until input waits, Escape
// reaches the holder at once and is not replayed, and the menu items that
// would change the document are disabled.
class EscapeCounter : public BHandler {
public:
    void MessageReceived(BMessage* message) override {
        if (message->what == TW_HELD_INPUT_ESCAPE)
            escapes++;
        else
            BHandler::MessageReceived(message);
    }
    int escapes = 0;
};

TEST(InputOrder, HeldWindowKeepsItsOtherControlsLive) {
    OneDocument doc(panetest::Counting(4096));
    doc.driver().Activate(doc.w);
    EscapeCounter holder;
    doc.driver().WithLocked(doc.w, [&] {
        doc.w->AddHandler(&holder);
        doc.w->HoldInput(&holder);
    });
    const BPoint firstByte = doc.Byte(0);
    doc.driver().Wheel(doc.w, firstByte, 3);
    const double wheeled = doc.ScrollValue();
    EXPECT_GT(wheeled, 0) << "the wheel scrolls while held";
    doc.driver().Click(doc.w, doc.editor.Center(doc.w, "syncbar"));
    EXPECT_NE(doc.ScrollValue(), wheeled) << "the scroll bar scrolls while held";
    doc.driver().Wheel(doc.w, firstByte, -1000);

    doc.driver().Key(doc.w, '5');
    doc.driver().Key(doc.w, B_ESCAPE);
    EXPECT_EQ(doc.Read([&] { return holder.escapes; }), 1);
    doc.driver().Key(doc.w, B_RIGHT_ARROW, B_SHIFT_KEY);
    EXPECT_FALSE(doc.editor.driver.ChooseMenuItem(doc.w, "Edit/Paste"));
    EXPECT_FALSE(doc.editor.driver.ChooseMenuItem(doc.w, "Edit/Select All"));
    EXPECT_TRUE(doc.editor.driver.ChooseMenuItem(doc.w, "Display/Separator/32 Bit"));
    EXPECT_EQ(doc.Bytes(), panetest::Counting(4096));

    doc.driver().WithLocked(doc.w, [&] {
        doc.w->ReleaseInput(&holder);
        doc.w->RemoveHandler(&holder);
    });
    doc.driver().WaitForIdle();
    // The digit, then Shift+Right; the Escape was the holder's.
    std::string expected = panetest::Counting(4096);
    expected.insert(expected.begin(), char(0x50));
    EXPECT_EQ(doc.Bytes(), expected);
    EXPECT_EQ(doc.driver().BeepCount(), 0);
    const auto s = doc.State();
    EXPECT_TRUE(s.has);
    EXPECT_EQ(s.start, 1);
    EXPECT_EQ(s.end, 2);
}

}  // namespace
