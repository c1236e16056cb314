// The application and its windows on the headless display: quitting asks each
// window, one refusal keeps everything open, and windows nobody quit end with
// the application.
#include <gtest/gtest.h>

#include <atomic>

#include <Application.h>
#include <TestDriver.h>
#include <Window.h>

namespace {

std::atomic<int> windowsDestroyed{0};
std::atomic<int> windowsAsked{0};
std::atomic<bool> firstAgrees{true};

class TestWindow : public BWindow {
public:
    TestWindow(const char* title, bool newFirst)
        : BWindow(BRect(20, 20, 219, 119), title, B_TITLED_WINDOW, 0), first(newFirst) {}
    ~TestWindow() override { windowsDestroyed++; }
    bool QuitRequested() override {
        windowsAsked++;
        return first ? firstAgrees.load() : true;
    }

private:
    bool first;
};

// Opens two shown windows and one that is never shown.
class TwoWindowApp : public BApplication {
public:
    explicit TwoWindowApp(bool newAskWindows)
        : BApplication("application/x-vnd.test-windows"), askWindows(newAskWindows) {}
    void ReadyToRun() override {
        (new TestWindow("first", true))->Show();
        (new TestWindow("second", false))->Show();
        new TestWindow("never shown", false);
    }
    // Without asking, the windows are still open when the loop ends.
    bool QuitRequested() override { return askWindows ? BApplication::QuitRequested() : true; }

private:
    bool askWindows;
};

class ApplicationWindows : public testing::Test {
protected:
    void SetUp() override {
        windowsDestroyed = 0;
        windowsAsked = 0;
        firstAgrees = true;
    }
};

TEST_F(ApplicationWindows, OneRefusalKeepsTheApplicationAndItsWindows) {
    firstAgrees = false;
    platform::TestDriver driver([] { return new TwoWindowApp(true); });
    ASSERT_EQ(be_app->CountWindows(), 3);
    be_app_messenger.SendMessage(B_QUIT_REQUESTED);
    driver.WaitForIdle();
    EXPECT_TRUE(driver.AppRunning());
    EXPECT_EQ(windowsAsked, 1);  // the first refused; nobody else was asked
    EXPECT_EQ(windowsDestroyed, 0);
    EXPECT_NE(driver.FindWindow("second"), nullptr);

    firstAgrees = true;
    be_app_messenger.SendMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(driver.WaitForQuit());
    EXPECT_EQ(windowsAsked, 4);
    EXPECT_EQ(windowsDestroyed, 3);
}

TEST_F(ApplicationWindows, WindowsStillOpenEndWithTheApplication) {
    platform::TestDriver driver([] { return new TwoWindowApp(false); });
    be_app_messenger.SendMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(driver.WaitForQuit());
    EXPECT_EQ(windowsAsked, 0);
    EXPECT_EQ(windowsDestroyed, 3);
}

}  // namespace
