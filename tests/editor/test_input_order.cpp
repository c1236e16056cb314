// Input takes effect in the order it was made, whatever the window is doing:
// a burst of shortcuts, digits, arrows and clicks queued while the window is
// busy, or held by long work, ends as the same burst applied one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <InterfaceDefs.h>
#include <WindowImpl.h>

#include "FindPanel.h"
#include "HEWindow.h"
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

// Find Next and Replace & Find go through the application and the Find panel
// and come back: what is typed after them acts on what they found, and the
// window stops waiting whatever the panel makes of them.
namespace {

struct FindRoute : OneDocument {
    FindPanel* panel = nullptr;

    // "41" to find (at 65 and 321 in the counting bytes), "99" to put in.
    FindRoute(const char* find = "41") : OneDocument(panetest::Counting(512)) {
        driver().Activate(w);
        editor.Command(w, 'F');
        panel = dynamic_cast<FindPanel*>(driver().FindWindow("Find"));
        editor.ClickView(panel, "findtext");
        driver().Type(panel, find);
        editor.ClickView(panel, "replacetext");
        driver().Type(panel, "99");
        driver().Activate(w);
    }
};

Outcome Result(OneDocument& doc) { return Outcome{doc.Bytes(), doc.State(), doc.editor.Modified(doc.w)}; }

void ExpectSame(const Outcome& got, const Outcome& expected, const std::string& what) {
    EXPECT_EQ(got.bytes, expected.bytes) << what;
    EXPECT_EQ(got.state.has, expected.state.has) << what;
    EXPECT_EQ(got.state.start, expected.state.start) << what;
    EXPECT_EQ(got.state.end, expected.state.end) << what;
    EXPECT_EQ(got.state.caret, expected.state.caret) << what;
}

}  // namespace

TEST(InputOrder, KeysAfterFindNextActOnWhatItFound) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } bursts[] = {
        {"find, digits", {Cmd('g'), K('7'), K('e')}},
        {"find, arrow, digit", {Cmd('g'), K(B_RIGHT_ARROW, B_SHIFT_KEY), K('5')}},
        {"find, replace & find, digit, arrow", {Cmd('g'), Cmd('l'), K('1'), K(B_LEFT_ARROW)}},
        {"find, replace, find, digits", {Cmd('g'), Cmd('='), Cmd('g'), K('0'), K('0')}},
    };
    for (const auto& burst : bursts) {
        Outcome expected;
        {
            FindRoute doc;
            Apply(doc, burst.steps, std::vector<BPoint>(burst.steps.size()));
            expected = Result(doc);
        }
        ASSERT_NE(expected.bytes, panetest::Counting(512)) << burst.name;
        FindRoute doc;
        doc.driver().WhileBusy(doc.w, [&] { Apply(doc, burst.steps, std::vector<BPoint>(burst.steps.size())); });
        ExpectSame(Result(doc), expected, burst.name);
    }
}

// The window waits only for an answer that comes: nothing to find, or the
// panel serving another window; the keys then run in turn.
TEST(InputOrder, FindNextStopsWaitingWhenThePanelHasNothingForIt) {
    const std::vector<Step> steps = {Cmd('g'), K('7'), K('e'), K(B_RIGHT_ARROW, B_SHIFT_KEY)};
    const std::vector<BPoint> points(steps.size());
    const struct {
        const char* name;
        const char* find;
        bool elsewhere;
    } cases[] = {
        {"nothing to find", "", false},
        {"the panel serves another window", "41", true},
    };
    for (const auto& c : cases) {
        Outcome outcomes[2];
        for (bool busy : {false, true}) {
            FindRoute doc(c.find);
            if (c.elsewhere) {
                doc.editor.Command(doc.w, 'N');
                HEWindow* other = doc.editor.Document("Untitled 1");
                doc.driver().Activate(doc.w);
                BMessenger otherOne(other, other);
                doc.driver().WithLocked(doc.panel, [&] { doc.panel->SetTarget(otherOne); });
            }
            if (busy)
                doc.driver().WhileBusy(doc.w, [&] { Apply(doc, steps, points); });
            else
                Apply(doc, steps, points);
            outcomes[busy] = Result(doc);
        }
        EXPECT_EQ(outcomes[0].bytes[0], '\x7e') << c.name << ": the digits go in at the caret";
        ExpectSame(outcomes[1], outcomes[0], c.name);
    }
}

// A panel that does not answer (its thread busy) keeps the keys waiting 2 s
// at most, without a beep; its late answer is then one command more, in turn.
TEST(InputOrder, FindNextStopsWaitingAfterTwoSeconds) {
    FindRoute doc;
    const int32 beeps = platform::beep_count();
    bool heldUntilTimeout = false, inAfterTimeout = false;
    auto poll = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100000 && !done(); i++)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        return done();
    };
    auto locked = [&](const std::function<bool()>& f) {
        bool result = false;
        if (doc.w->Lock()) {
            result = f();
            doc.w->Unlock();
        }
        return result;
    };
    doc.driver().WhileBusy(doc.panel, [&] {
        Apply(doc, {Cmd('g'), K('7'), K('e')}, {BPoint(), BPoint(), BPoint()});
        // The window has sent its request and waits, the digits held.
        poll([&] { return locked([&] { return doc.w->Impl()->NextTimer() != B_INFINITE_TIMEOUT; }); });
        heldUntilTimeout = locked([&] { return doc.w->IsInputHeld(); });
        doc.driver().AdvanceTime(2000000);
        inAfterTimeout =
            poll([&] { return locked([&] { return !doc.w->IsInputHeld() && doc.Pane()->state.caretIndex == 1; }); });
    });
    EXPECT_TRUE(heldUntilTimeout);
    EXPECT_TRUE(inAfterTimeout) << "the digits go in once the window stops waiting";
    EXPECT_EQ(doc.Bytes()[0], '\x7e');
    EXPECT_EQ(platform::beep_count(), beeps);
    EXPECT_EQ(doc.State().start, 66) << "the late find runs after the digits";
}
