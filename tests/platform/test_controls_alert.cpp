// Alerts: answered by Enter, Escape and by clicking a labelled button; Go()
// returns the index, and a window waiting in Go() still draws its updates.
#include <gtest/gtest.h>

#include <atomic>

#include <Alert.h>
#include <Application.h>

#include "ControlsFixture.h"

namespace {

const rgb_color kRed{255, 0, 0, 255};
const rgb_color kGreen{0, 255, 0, 255};
constexpr int32 kNoAnswer = -100;

BMessage ask(std::vector<const char*> buttons, const char* text = "Save changes to the file \"a\"?") {
    BMessage m('ask ');
    m.AddString("text", text);
    for (const char* b : buttons) m.AddString("button", b);
    return m;
}

// Shows the alert a message asks for and waits for it; on any thread.
int32 run_alert(BMessage* m) {
    const char* text = "";
    const char* b[3] = {nullptr, nullptr, nullptr};
    m->FindString("text", &text);
    for (int32 i = 0; i < 3; ++i) m->FindString("button", i, &b[i]);
    return (new BAlert("", text, b[0], b[1], b[2], B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

struct AlertParts {
    std::atomic<int32> answer{kNoAnswer};
    FillView* panel = nullptr;
};

struct AlertScene : AlertParts, Scene {
    AlertScene()
        : Scene([this] {
              auto* w = new RecordingWindow(BRect(200, 200, 599, 499), "asker");
              panel = new FillView(BRect(0, 0, 99, 99), "panel", kRed);
              w->AddChild(panel);
              w->onMessage = [this](BMessage* m) {
                  if (m->what != 'ask ') return;
                  // Asked for before the wait: drawn while the alert is up.
                  panel->SetHighColor(kGreen);
                  panel->Invalidate();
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

TEST(Alert, AnswersByEnterEscapeAndButtonLabel) {
    enum Action { Enter, Escape, Click };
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
        case Enter: scene.driver.Key(scene.Alert(), B_ENTER); break;
        case Escape: scene.driver.Key(scene.Alert(), B_ESCAPE); break;
        case Click: EXPECT_TRUE(scene.driver.AnswerAlert(row.label)); break;
        }
        EXPECT_EQ(scene.answer, row.expected) << labels.back();
        if (row.expected == kNoAnswer) {
            EXPECT_NE(scene.Alert(), nullptr);
            EXPECT_FALSE(scene.driver.AnswerAlert("Nothing"));
            EXPECT_TRUE(scene.driver.AnswerAlert("OK"));
            EXPECT_EQ(scene.answer, 0);
        }
        EXPECT_EQ(scene.Alert(), nullptr);
        EXPECT_EQ(scene.driver.AlertText(), "");
    }
}

TEST(Alert, AWindowWaitingInGoStillDrawsAndTheAlertIsCentredOverIt) {
    AlertScene scene;
    EXPECT_TRUE(same_rgb(scene.At(50, 50), kRed));
    BMessage m = ask({"OK"}, "A longer text that does not fit on one line of the alert and so is wrapped "
                             "onto the next.\nAnd a line of its own.");
    scene.window->PostMessage(&m);
    scene.driver.WaitForIdle();
    ASSERT_NE(scene.Alert(), nullptr);
    EXPECT_EQ(scene.answer, kNoAnswer);
    EXPECT_TRUE(same_rgb(scene.At(50, 50), kGreen)) << rgb_text(scene.At(50, 50));

    BRect alert, window = scene.window->Frame();
    for (const platform::WindowInfo& info : scene.driver.Windows())
        if (info.isAlert) alert = info.frame;
    EXPECT_NEAR((alert.left + alert.right) / 2, (window.left + window.right) / 2, 1);
    EXPECT_NEAR((alert.top + alert.bottom) / 2, (window.top + window.bottom) / 2, 1);
    EXPECT_GT(alert.Height(), 80);  // four lines of text above the button

    scene.driver.Key(scene.Alert(), B_ENTER);
    EXPECT_EQ(scene.answer, 0);
}

// An application that asks on its own thread.
class AskingApp : public BApplication {
public:
    explicit AskingApp(std::atomic<int32>* answer)
        : BApplication("application/x-vnd.tarnwicket-alert-test"), answer(answer) {}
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
    std::atomic<int32> answer{kNoAnswer};
    platform::TestDriver driver([&] { return new AskingApp(&answer); });
    BMessage m = ask({"Revert", "Cancel"});
    be_app->PostMessage(&m);
    driver.WaitForIdle();
    EXPECT_EQ(driver.AlertButtons(), (std::vector<std::string>{"Revert", "Cancel"}));
    EXPECT_TRUE(driver.AnswerAlert("Revert"));
    EXPECT_EQ(answer, 0);
}

}  // namespace
