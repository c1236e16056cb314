// Alerts: answered by Enter, Escape and by clicking a labelled button; Go()
// returns the index; the window waiting in Go() takes no input meanwhile but
// still draws, lays out and follows resizes; other windows go on as usual.
#include <gtest/gtest.h>

#include <atomic>

#include <Alert.h>
#include <Application.h>
#include <Button.h>

#include "ControlsFixture.h"

namespace {

const rgb_color kRed{255, 0, 0, 255};
const rgb_color kGreen{0, 255, 0, 255};
// Lies outside the button indices 0 to 2, so it can stand both for an alert still waiting and for
// an expected lack of an answer.
constexpr int32 kNoAnswer = -100;

// Builds the request that run_alert unpacks. The labels go under one name in order, so a label's
// position is also the index Go() returns for it. The code has a trailing space to fill its four
// characters.
BMessage ask(std::vector<const char*> buttons, const char* text = "Save changes to the file \"a\"?") {
    BMessage m('ask ');
    m.AddString("text", text);
    for (const char* b : buttons)
        m.AddString("button", b);
    return m;
}

// Shows the alert a message asks for and waits for it; on any thread.
int32 run_alert(BMessage* m) {
    const char* text = "";
    const char* b[3] = {nullptr, nullptr, nullptr};
    m->FindString("text", &text);
    // A label that is missing leaves its slot null, which means no button there: {"Revert",
    // "Cancel"} becomes "Revert", "Cancel", null. Labels after the third would be ignored.
    for (int32 i = 0; i < 3; ++i)
        m->FindString("button", i, &b[i]);
    // The strings point into the message, which stays alive because its handler is blocked here
    // until Go() returns. There is no delete, since a BAlert disposes of itself when Go() is over.
    return (new BAlert("", text, b[0], b[1], b[2], B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

// Kept in a base of its own so that it is initialised before Scene. Scene's constructor starts the
// application, which runs the lambda that sets panel; as members of AlertScene these fields would
// be initialised after that, and panel would be null again.
struct AlertParts {
    // Written on the window's thread and read on the test's.
    std::atomic<int32> answer{kNoAnswer};
    FillView* panel = nullptr;
};

// The order of the bases matters: AlertParts has to be complete before Scene's constructor runs
// the lambda.
struct AlertScene : AlertParts, Scene {
    AlertScene()
        : Scene([this] {
              auto* w = new RecordingWindow(BRect(200, 200, 599, 499), "asker");
              panel = new FillView(BRect(0, 0, 99, 99), "panel", kRed);
              w->AddChild(panel);
              // Set before the window is returned, because FixtureApp shows it right after. The
              // handler runs on the window's own thread, so that thread is the one held up in
              // Go().
              w->onMessage = [this](BMessage* m) {
                  if (m->what != 'ask ') return;
                  // Asked for before the wait: drawn while the alert is up.
                  panel->SetHighColor(kGreen);
                  panel->Invalidate();
                  // Assigned when Go() returns, so answer keeps kNoAnswer for as long as the alert
                  // is open.
                  answer = run_alert(m);
              };
              return w;
          }) {}

    BWindow* Alert() {
        for (const platform::WindowInfo& info : driver.Windows())
            if (info.isAlert) return info.window;
        return nullptr;
    }
};

TEST(Alert, AnswersByEnterEscapeCloseBoxAndButtonLabel) {
    enum Action { Enter, Escape, Click, CloseBox };
    struct Row {
        std::vector<const char*> buttons;
        Action action;
        const char* label;
        int32 expected;  // kNoAnswer: the alert stays
    } rows[] = {
        {{"Don't Save", "Cancel", "Save"}, Enter, nullptr, 2},  // the rightmost is the default
        {{"Don't Save", "Cancel", "Save"}, Escape, nullptr, 1},
        {{"Don't Save", "Cancel", "Save"}, Click, "Don't Save", 0},
        {{"Revert", "Cancel"}, Click, "Cancel", 1},
        {{"OK"}, Escape, nullptr, kNoAnswer},  // no Cancel button: Escape does nothing
        // Closed by the window manager: Cancel, never the first button
        // ("Don't Save" would throw the changes away); the only button.
        {{"Don't Save", "Cancel", "Save"}, CloseBox, nullptr, 1},
        {{"Cancel", "Save"}, CloseBox, nullptr, 0},
        {{"OK"}, CloseBox, nullptr, 0},
        {{"Keep", "Delete"}, CloseBox, nullptr, kNoAnswer},  // a question without Cancel stays
    };
    AlertScene scene;
    for (const Row& row : rows) {
        scene.answer = kNoAnswer;
        BMessage m = ask(row.buttons);
        scene.window->PostMessage(&m);
        scene.driver.WaitForIdle();
        ASSERT_NE(scene.Alert(), nullptr);
        EXPECT_EQ(scene.driver.AlertText(), "Save changes to the file \"a\"?");
        std::vector<std::string> labels(row.buttons.begin(), row.buttons.end());
        EXPECT_EQ(scene.driver.AlertButtons(), labels);
        switch (row.action) {
        case Enter:
            scene.driver.Key(scene.Alert(), B_ENTER);
            break;
        case Escape:
            scene.driver.Key(scene.Alert(), B_ESCAPE);
            break;
        case Click:
            EXPECT_TRUE(scene.driver.AnswerAlert(row.label));
            break;
        case CloseBox:
            scene.driver.Close(scene.Alert());
            break;
        }
        EXPECT_EQ(scene.answer, row.expected) << labels.back();
        if (row.expected == kNoAnswer) {
            EXPECT_NE(scene.Alert(), nullptr);
            EXPECT_FALSE(scene.driver.AnswerAlert("Nothing"));
            EXPECT_TRUE(scene.driver.AnswerAlert(row.buttons.back()));
            EXPECT_EQ(scene.answer, int32(row.buttons.size()) - 1);
        }
        EXPECT_EQ(scene.Alert(), nullptr);
        EXPECT_EQ(scene.driver.AlertText(), "");
    }
}

// The ring marks the button Enter presses, whatever the number of buttons.
TEST(Alert, TheDefaultRingIsOnTheButtonEnterPresses) {
    AlertScene scene;
    for (std::vector<const char*> buttons :
         {std::vector<const char*>{"OK"}, {"Revert", "Cancel"}, {"Don't Save", "Cancel", "Save"}}) {
        scene.answer = kNoAnswer;
        BMessage m = ask(buttons);
        scene.window->PostMessage(&m);
        scene.driver.WaitForIdle();
        // The cast holds because Alert() returns nothing but windows marked as alerts.
        auto* alert = static_cast<BAlert*>(scene.Alert());
        ASSERT_NE(alert, nullptr);
        // Rings are counted apart from the index, so that two marked buttons fail the test instead
        // of the last one hiding the first.
        int32 ringed = -1, rings = 0;
        scene.driver.WithLocked(alert, [&] {
            for (int32 i = 0; i < alert->CountButtons(); ++i)
                if (alert->ButtonAt(i)->IsDefault()) {
                    ringed = i;
                    rings++;
                }
        });
        EXPECT_EQ(rings, 1) << buttons.back();
        scene.driver.Key(alert, B_ENTER);
        // Compared with the ringed button and not with a fixed index: the test ties the mark to
        // the key, whichever button is the default.
        EXPECT_EQ(scene.answer, ringed) << buttons.back();
    }
}

TEST(Alert, AWindowWaitingInGoStillDrawsAndTheAlertIsCentredOverIt) {
    AlertScene scene;
    // Establishes the colour before the request, so that green later on can come only from the
    // handler's change.
    EXPECT_TRUE(same_rgb(scene.At(50, 50), kRed));
    BMessage m = ask({"OK"},
                     "A longer text that does not fit on one line of the alert and so is wrapped "
                     "onto the next.\nAnd a line of its own.");
    scene.window->PostMessage(&m);
    scene.driver.WaitForIdle();
    ASSERT_NE(scene.Alert(), nullptr);
    EXPECT_EQ(scene.answer, kNoAnswer);
    // The handler did no more than invalidate the panel before it blocked, so the green pixel
    // shows that drawing goes on inside Go().
    EXPECT_TRUE(same_rgb(scene.At(50, 50), kGreen)) << rgb_text(scene.At(50, 50));

    BRect alert, window = scene.window->Frame();
    for (const platform::WindowInfo& info : scene.driver.Windows())
        if (info.isAlert) alert = info.frame;
    // For a window from 200,200 to 599,499 the centre is 399.5,349.5. The tolerance of 1 leaves
    // room for an alert placed on whole pixels.
    EXPECT_NEAR((alert.left + alert.right) / 2, (window.left + window.right) / 2, 1);
    EXPECT_NEAR((alert.top + alert.bottom) / 2, (window.top + window.bottom) / 2, 1);
    EXPECT_GT(alert.Height(), 80);  // four lines of text above the button

    scene.driver.Key(scene.Alert(), B_ENTER);
    EXPECT_EQ(scene.answer, 0);
}

// Counts the presses and keys that reach it.
class InputView : public FillView {
public:
    // B_FRAME_EVENTS is needed for FrameResized to be called. B_WILL_DRAW is repeated because
    // these flags replace FillView's default.
    InputView(BRect frame, const char* name, rgb_color color, uint32 mode)
        : FillView(frame, name, color, mode, B_WILL_DRAW | B_FRAME_EVENTS) {}
    void MouseDown(BPoint) override { ++presses; }
    void KeyDown(const char*, int32) override { ++keys; }
    void FrameResized(float width, float) override { width_ = width; }
    // The window's thread writes these counters while the test reads them without locking the
    // window.
    std::atomic<int> presses{0}, keys{0};
    std::atomic<float> width_{0};
};

// A separate base for the same reason as AlertParts: the lambda fills these in during Scene's
// constructor.
struct ModalParts {
    std::atomic<int32> answer{kNoAnswer};
    InputView* asking = nullptr;  // fills the asking window
    InputView* other = nullptr;   // in a second window
    BWindow* otherWindow = nullptr;
};

struct ModalScene : ModalParts, Scene {
    ModalScene()
        : Scene([this] {
              // Shown here by hand, since FixtureApp shows just the window it is given back. Scene
              // takes the first window the driver lists as its own, and the tests need that to be
              // the asker, not this one.
              otherWindow = new BWindow(BRect(700, 100, 899, 299), "other", B_TITLED_WINDOW, 0);
              other = new InputView(BRect(0, 0, 199, 199), "other", kRed, B_FOLLOW_ALL_SIDES);
              otherWindow->AddChild(other);
              // Typed keys go to the focus view, so without this KeyDown would not be counted. It
              // follows AddChild because a view needs a window to take the focus.
              other->MakeFocus();
              otherWindow->Show();
              auto* w = new RecordingWindow(BRect(200, 200, 599, 499), "asker");
              // Fills the window's content and follows all its sides, so any press inside would
              // reach it and any area gained by a resize is its to paint.
              asking = new InputView(BRect(0, 0, 399, 299), "asking", kGreen, B_FOLLOW_ALL_SIDES);
              w->AddChild(asking);
              asking->MakeFocus();
              w->onMessage = [this](BMessage* m) {
                  if (m->what == 'ask ') answer = run_alert(m);
              };
              return w;
          }) {}

    BWindow* Alert() {
        for (const platform::WindowInfo& info : driver.Windows())
            if (info.isAlert) return info.window;
        return nullptr;
    }
};

TEST(Alert, WhileUpItsWindowTakesNoInputAndOtherWindowsDo) {
    ModalScene scene;
    BMessage m = ask({"Cancel", "OK"});
    scene.window->PostMessage(&m);
    scene.driver.WaitForIdle();
    ASSERT_NE(scene.Alert(), nullptr);

    // Presses and keys in the asking window are dropped, not kept for later;
    // a press there brings the alert forward again.
    scene.driver.Activate(scene.otherWindow);
    // The other window was active up to here, so finding the alert active afterwards is the effect
    // of this press.
    scene.driver.Click(scene.window, BPoint(50, 50));
    EXPECT_EQ(scene.driver.ActiveWindow(), scene.Alert());
    scene.driver.Type(scene.window, "12");
    scene.driver.Wheel(scene.window, BPoint(50, 50), 2);
    // The other window goes on as usual.
    scene.driver.Click(scene.otherWindow, BPoint(50, 50));
    scene.driver.Type(scene.otherWindow, "ab");
    EXPECT_EQ(scene.other->presses, 1);
    EXPECT_EQ(scene.other->keys, 2);
    EXPECT_EQ(scene.answer, kNoAnswer);

    EXPECT_TRUE(scene.driver.AnswerAlert("OK"));
    EXPECT_EQ(scene.answer, 1);
    // Input that had merely been held back would be delivered now that Go() is over, giving one
    // press and three keys in place of none and one.
    scene.driver.Type(scene.window, "3");
    EXPECT_EQ(scene.asking->presses, 0);
    EXPECT_EQ(scene.asking->keys, 1) << "only the key typed after the answer";
}

TEST(Alert, ItsWindowFollowsResizesAndRepaintsWhileItIsUp) {
    ModalScene scene;
    BMessage m = ask({"OK"});
    scene.window->PostMessage(&m);
    scene.driver.WaitForIdle();
    ASSERT_NE(scene.Alert(), nullptr);
    // Sizes are differences of coordinates, so the width goes from 399 to 599 and the height from
    // 299 to 399. The point 550,350 checked below lies outside the old area. The window's thread
    // is in Go() all this time, so layout and painting have to happen within the wait.
    scene.driver.Resize(scene.window, 599, 399);
    EXPECT_EQ(scene.asking->width_, 599) << "the view was not laid out";
    // The area the window gained is painted, not left blank.
    EXPECT_TRUE(same_rgb(scene.At(550, 350), kGreen)) << rgb_text(scene.At(550, 350));
    EXPECT_EQ(scene.answer, kNoAnswer);
    scene.driver.Key(scene.Alert(), B_ENTER);
    EXPECT_EQ(scene.answer, 0);
}

// The title bar of an alert without a title names the application; the
// window's own title stays empty.
TEST(Alert, AnEmptyTitleShowsTheApplicationsNameOnTheDisplay) {
    AlertScene scene;
    BMessage m = ask({"OK"});
    scene.window->PostMessage(&m);
    scene.driver.WaitForIdle();
    ASSERT_NE(scene.Alert(), nullptr);
    // run_alert passes an empty title, so the bar falls back on the tail of the signature given by
    // FixtureApp, with a capital. The next check shows that this text is not stored as the
    // window's title.
    EXPECT_EQ(scene.driver.DisplayTitle(scene.Alert()), "Platform-test");  // x-vnd.tarnwicket-platform-test
    EXPECT_EQ(std::string(scene.Alert()->Title()), "");
    EXPECT_EQ(scene.driver.DisplayTitle(scene.window), "asker");
    // Lets the asking window's thread leave Go() before the scene is taken down.
    scene.driver.Key(scene.Alert(), B_ENTER);
}

// An application that asks on its own thread.
class AskingApp : public BApplication {
public:
    explicit AskingApp(std::atomic<int32>* newAnswer)
        : BApplication("application/x-vnd.tarnwicket-alert-test"), answer(newAnswer) {}
    void MessageReceived(BMessage* m) override {
        if (m->what == 'ask ')
            *answer = run_alert(m);
        else
            BApplication::MessageReceived(m);
    }

private:
    std::atomic<int32>* answer;
};

TEST(Alert, GoOnTheApplicationThreadWaitsForTheAnswer) {
    // Declared before the driver and so destroyed after it, which keeps the application's pointer
    // valid to the end.
    std::atomic<int32> answer{kNoAnswer};
    platform::TestDriver driver([&] { return new AskingApp(&answer); });
    BMessage m = ask({"Revert", "Cancel"});
    be_app->PostMessage(&m);
    driver.WaitForIdle();
    EXPECT_EQ(driver.AlertButtons(), (std::vector<std::string>{"Revert", "Cancel"}));
    EXPECT_TRUE(driver.AnswerAlert("Revert"));
    // "Revert" is the first label, hence index 0. The value arrives through the application's
    // thread, which has to be out of Go() by now.
    EXPECT_EQ(answer, 0);
}

}  // namespace
