// Input routing: keys to shortcuts, focus navigation and the focus view; the
// mouse to the view under it, kept by the pressed view, tracked by GetMouse;
// the wheel to the view under the mouse and up to the window.
#include <gtest/gtest.h>

#include <algorithm>

#include <AppDefs.h>
#include <BackendGlobals.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>

#include "ViewFixture.h"

namespace {

// Writes every hook call it gets as one line.
class LogView : public BView {
public:
    // All views and the window of a scene append to one vector that they don't own, so the order
    // of lines shows the order of hook calls across them. The vector must outlive the window.
    LogView(BRect frame, const char* name, std::vector<std::string>* newLog, uint32 flags = 0)
        : BView(frame, name, B_FOLLOW_NONE, flags), log(newLog) {}

    // The string is built from the given byte count and needs no zero byte at its end.
    void KeyDown(const char* bytes, int32 numBytes) override { Note("key " + std::string(bytes, size_t(numBytes))); }
    void MouseDown(BPoint where) override { Note("down " + Point(where)); }
    void MouseUp(BPoint where) override { Note("up " + Point(where)); }
    // The transit code indexes the names, so their order must follow the Be constants from
    // B_ENTERED_VIEW (0) to B_OUTSIDE_VIEW (3).
    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override {
        static const char* const names[] = {"entered", "inside", "exited", "outside"};
        Note(std::string(names[transit]) + " " + Point(where));
    }
    void MessageReceived(BMessage* message) override {
        if (message->what == 'tgt1' || message->what == B_COPY) {
            Note("message " + std::to_string(message->what));
            return;
        }
        // Messages not logged here go on to the base class. A wheel message passes this way up to
        // the window, which logs it.
        BView::MessageReceived(message);
    }
    void Pulse() override { Note("pulse"); }

    void Note(const std::string& what) { log->push_back(std::string(Name()) + ": " + what); }
    // Fractions are cut off, so the expected lines can be written with whole numbers.
    static std::string Point(BPoint p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

    std::vector<std::string>* log;
};

class LogWindow : public BWindow {
public:
    explicit LogWindow(std::vector<std::string>* newLog, const char* title = "input")
        : BWindow(BRect(100, 100, 299, 199), title, B_TITLED_WINDOW, 0), log(newLog) {}
    // Logged once for each Command key press in the tests, before the shortcut's message and also
    // when no shortcut matches.
    void MenusBeginning() override { log->push_back("window: menus beginning"); }
    void MessageReceived(BMessage* message) override {
        switch (message->what) {
        case 'shct':
        // A shortcut message carries no wheel delta and is logged by its number alone. A wheel
        // message with delta 3 gets " 3" appended.
        case B_MOUSE_WHEEL_CHANGED: {
            float delta = 0;
            message->FindFloat("be:wheel_delta_y", &delta);
            std::string entry = "window: message " + std::to_string(message->what);
            if (delta != 0) entry.append(" ").append(std::to_string(int(delta)));
            log->push_back(entry);
            break;
        }
        default:
            BWindow::MessageReceived(message);
            break;
        }
    }
    void WindowActivated(bool active) override { log->push_back(active ? "window: active" : "window: inactive"); }
    std::vector<std::string>* log;
};

// The log comes before the scene because members are destroyed in reverse order: the window's
// hooks can still write to it while the scene goes away. The pointers must come before the scene
// too, as their null initialisers would otherwise wipe what the scene's lambda has stored in them.
struct InputScene {
    std::vector<std::string> log;
    LogWindow* window = nullptr;
    LogView* left = nullptr;
    LogView* right = nullptr;
    Scene scene;

    InputScene()
        : scene([this] {
              window = new LogWindow(&log);
              left = new LogView(BRect(0, 0, 99, 99), "left", &log, B_NAVIGABLE);
              // The views differ in their flags: both can take the focus by Tab, but this one
              // alone asks for pulses.
              right = new LogView(BRect(100, 0, 199, 99), "right", &log, B_NAVIGABLE | B_PULSE_NEEDED);
              window->AddChild(left);
              window->AddChild(right);
              BMessage shortcut('shct');
              window->AddShortcut('k', 0, &shortcut);
              BMessage targeted('tgt1');
              // With a target given, the message goes to the right view although the left one has
              // the focus. The 'k' shortcut names no target and arrives at the window.
              window->AddShortcut(B_UP_ARROW, B_SHIFT_KEY, &targeted, right);
              left->MakeFocus(true);
              return window;
          }) {}

    // The log since the last call, under the window's lock.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // Hooks write the log under the window's lock, so it is taken under that lock as well.
        // Swapping with an empty vector returns the lines and clears the log in one step.
        scene.Locked([&] { out.swap(log); });
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST(WindowInput, KeysGoToTheFocusViewAndCommandKeysToShortcuts) {
    InputScene s;
    // Discards the lines from showing the window, such as "window: active", so that the next Take
    // holds just the keys.
    s.Take();
    platform::TestDriver& d = s.scene.driver;
    d.Type(s.window, "7a");
    d.Key(s.window, B_LEFT_ARROW);
    // The left arrow arrives in KeyDown as the single byte 0x1c.
    EXPECT_EQ(s.Take(), (Lines{"left: key 7", "left: key a", "left: key \x1c"}));

    // Shortcuts: matched without case, modifiers beyond Command exactly, never KeyDown.
    d.Key(s.window, 'K', B_COMMAND_KEY);
    d.Key(s.window, B_UP_ARROW, B_COMMAND_KEY | B_SHIFT_KEY);
    d.Key(s.window, 'k', B_COMMAND_KEY | B_SHIFT_KEY);  // no such shortcut: nothing
    d.Key(s.window, B_UP_ARROW, B_COMMAND_KEY);         // only the Shift variant exists
    // Four key presses give four "menus beginning" lines, but just the first two are followed by a
    // message.
    EXPECT_EQ(s.Take(), (Lines{"window: menus beginning", "window: message " + std::to_string('shct'),
                               "window: menus beginning", "right: message " + std::to_string('tgt1'),
                               "window: menus beginning", "window: menus beginning"}));

    // Unclaimed editing keys reach the focus view as commands.
    d.Key(s.window, 'c', B_COMMAND_KEY);
    EXPECT_EQ(s.Take(), (Lines{"window: menus beginning", "left: message " + std::to_string(B_COPY)}));
}

TEST(WindowInput, TabMovesTheFocusAmongNavigableViews) {
    InputScene s;
    platform::TestDriver& d = s.scene.driver;
    d.Key(s.window, B_TAB);
    s.scene.Locked([&] { EXPECT_EQ(s.window->CurrentFocus(), s.right); });
    d.Key(s.window, B_TAB);
    s.scene.Locked([&] { EXPECT_EQ(s.window->CurrentFocus(), s.left); });
    // The focus is on the left view, the first one, so going backwards wraps round to the right
    // view.
    d.Key(s.window, B_TAB, B_SHIFT_KEY);
    s.scene.Locked([&] {
        EXPECT_EQ(s.window->CurrentFocus(), s.right);
        EXPECT_TRUE(s.right->IsFocus());
        EXPECT_FALSE(s.left->IsFocus());
    });
    // Drops what came before, so the check below sees the typed key alone and proves that input
    // follows the focus.
    s.Take();
    d.Type(s.window, "x");
    EXPECT_EQ(s.Take(), (Lines{"right: key x"}));
}

TEST(WindowInput, ThePressedViewKeepsTheMouseUntilRelease) {
    InputScene s;
    platform::TestDriver& d = s.scene.driver;
    d.MouseMove(s.window, BPoint(10, 10));
    d.MouseDown(s.window, BPoint(20, 10));
    // While the button is held, a move is reported to two views: the one under the mouse, and the
    // pressed one, which hears "exited" and then "outside". The release goes to the pressed view
    // even though the mouse is over the other.
    d.MouseMove(s.window, BPoint(150, 10), B_PRIMARY_MOUSE_BUTTON);
    d.MouseMove(s.window, BPoint(160, 20), B_PRIMARY_MOUSE_BUTTON);
    d.MouseUp(s.window, BPoint(160, 20));
    d.MouseMove(s.window, BPoint(50, 50));
    // Coordinates are each view's own; the right view starts at x = 100.
    EXPECT_EQ(s.Take(), (Lines{"window: active", "left: entered 10,10", "left: down 20,10", "left: exited 150,10",
                               "right: entered 50,10", "right: inside 60,20", "left: outside 160,20", "left: up 160,20",
                               "right: exited -50,50", "left: entered 50,50"}));
}

TEST(WindowInput, TheWheelGoesToTheViewUnderTheMouseAndThenUp) {
    InputScene s;
    s.Take();
    // The point lies over the right view, which does not handle the wheel. Its log stays empty and
    // the window gets the message.
    s.scene.driver.Wheel(s.window, BPoint(150, 50), 3);
    EXPECT_EQ(s.Take(), (Lines{"window: message " + std::to_string(B_MOUSE_WHEEL_CHANGED) + " 3"}));
}

// Follows the mouse inside MouseDown as a selection drag does.
class TrackView : public BView {
public:
    explicit TrackView(BRect frame) : BView(frame, "track", B_FOLLOW_NONE, 0) {}
    // Holds the window's thread until the button is released, so the positions come from GetMouse
    // and not from MouseMoved.
    void MouseDown(BPoint where) override {
        int32 clicks = 0;
        Window()->CurrentMessage()->FindInt32("clicks", &clicks);
        points.push_back(where);
        uint32 buttons = B_PRIMARY_MOUSE_BUTTON;
        BPoint last = where;
        while (buttons != 0) {
            snooze(1000);
            BPoint point;
            // Passing true makes GetMouse take mouse messages from the window's queue. That is why
            // the release ends this loop and no MouseUp call follows.
            GetMouse(&point, &buttons, true);
            // A position equal to the last one is skipped, so polling faster than the mouse moves,
            // or a release on the spot, adds no point.
            if (point != last) points.push_back(point);
            last = point;
        }
        released = true;
    }
    void MouseUp(BPoint) override { mouseUps++; }
    std::vector<BPoint> points;
    bool released = false;
    int mouseUps = 0;
};

TEST(WindowInput, GetMouseFollowsEveryInjectedPositionInOrder) {
    TrackView* view = nullptr;
    Scene scene([&] {
        auto* w = new BWindow(BRect(0, 0, 199, 99), "track", B_TITLED_WINDOW, 0);
        view = new TrackView(BRect(10, 10, 189, 89));
        w->AddChild(view);
        return w;
    });
    // Four steps from (20, 20) to (100, 60) move by (20, 10) each. The view starts at (10, 10), so
    // the press is its (10, 10) and the last step its (90, 50).
    scene.driver.Drag(scene.window, BPoint(20, 20), BPoint(100, 60), 0, 4);
    scene.Locked([&] {
        EXPECT_TRUE(view->released);
        EXPECT_EQ(view->mouseUps, 0);  // the loop took the release
        std::vector<BPoint> expected{BPoint(10, 10), BPoint(30, 20), BPoint(50, 30), BPoint(70, 40), BPoint(90, 50)};
        EXPECT_EQ(view->points, expected);
    });
    // After the loop the window takes input as usual.
    scene.driver.Click(scene.window, BPoint(30, 30));
    scene.Locked([&] { EXPECT_EQ(view->points.back(), BPoint(20, 20)); });
}

TEST(WindowInput, PulsesReachOnlyViewsThatAskForThem) {
    InputScene s;
    s.Take();
    // One pulse is sent to this window and one to all windows, hence two lines from the right view
    // and none from the left.
    s.scene.driver.Pulse(s.window);
    s.scene.driver.Pulse();
    EXPECT_EQ(s.Take(), (Lines{"right: pulse", "right: pulse"}));
    s.scene.Locked([&] { EXPECT_EQ(s.window->PulseRate(), 500000); });
}

TEST(WindowInput, PulsesComeOnTheirOwnAtThePulseRate) {
    InputScene s;
    // The switch is not tied to a window, so it is turned off again below, before the check, to
    // keep timer pulses out of other tests' logs.
    platform::set_automatic_pulses(true);
    // The rate is in microseconds: a pulse each 10 ms, against a deadline of 5 seconds, leaves
    // ample room on a slow machine.
    s.scene.Locked([&] { s.window->SetPulseRate(10000); });
    // The window's timer runs without any input; wait for a few of its pulses.
    bigtime_t deadline = system_time() + 5000000;
    size_t pulses = 0;
    while (pulses < 3 && system_time() < deadline) {
        snooze(5000);
        // Counts in place and leaves the log as it is, so the number grows from one round to the
        // next.
        s.scene.Locked([&] { pulses = size_t(std::count(s.log.begin(), s.log.end(), "right: pulse")); });
    }
    platform::set_automatic_pulses(false);
    EXPECT_GE(pulses, 3u);
}

// Counts its activation hooks.
class ActivationView : public BView {
public:
    ActivationView() : BView(BRect(0, 0, 9, 9), "activation", B_FOLLOW_NONE, 0) {}
    void WindowActivated(bool active) override { changes.push_back(active); }
    std::vector<bool> changes;
};

class TwoWindowApp : public BApplication {
public:
    TwoWindowApp() : BApplication("application/x-vnd.tarnwicket-platform-test") {}
    void ReadyToRun() override {
        for (int i = 0; i < 2; ++i) {
            // The frames span x = 10 to 109 and 210 to 309, so the windows don't overlap.
            windows[i] = new BWindow(BRect(10 + 200 * i, 10, 109 + 200 * i, 109), i == 0 ? "first" : "second",
                                     B_TITLED_WINDOW, 0);
            views[i] = new ActivationView;
            windows[i]->AddChild(views[i]);
            windows[i]->Show();
        }
    }
    BWindow* windows[2] = {};
    ActivationView* views[2] = {};
};

TEST(WindowInput, ActivationReachesTheWindowAndAllItsViews) {
    TwoWindowApp* app = nullptr;
    // The lambda also stores the app in the local pointer, through which the test reaches the
    // views later.
    platform::TestDriver driver([&] { return app = new TwoWindowApp; });
    BWindow* first = driver.FindWindow("first");
    BWindow* second = driver.FindWindow("second");
    ASSERT_TRUE(first && second);
    // The window shown last is active, as under a window manager.
    EXPECT_EQ(driver.ActiveWindow(), second);
    EXPECT_EQ(driver.Windows().front().window, second);
    // The first window was active only until the second was shown: whether its
    // thread saw that moment or only the display's later word depends on
    // timing, but it never ends up believing it is active.
    std::vector<bool> firstChanges;
    // The hooks run in the window's own thread, so its list is copied under its lock.
    driver.WithLocked(first, [&] {
        EXPECT_FALSE(first->IsActive());
        firstChanges = app->views[0]->changes;
    });
    EXPECT_TRUE(firstChanges.empty() || firstChanges == (std::vector<bool>{true, false}));
    driver.Activate(first);
    EXPECT_EQ(driver.ActiveWindow(), first);
    EXPECT_EQ(driver.Windows().front().window, first);
    // Whichever of the two histories was seen, activation must add exactly one true: {} becomes
    // {true}, and {true, false} becomes {true, false, true}.
    firstChanges.push_back(true);
    driver.WithLocked(first, [&] { EXPECT_EQ(app->views[0]->changes, firstChanges); });
    // The second window became active when shown and lost that when the first was activated.
    driver.WithLocked(second, [&] { EXPECT_EQ(app->views[1]->changes, (std::vector<bool>{true, false})); });
    // A click on the inactive window activates it first.
    driver.Click(second, BPoint(50, 50));
    EXPECT_EQ(driver.ActiveWindow(), second);
}

}  // namespace
