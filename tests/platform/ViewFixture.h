// A bare application around one window that a test builds, run on the
// headless display by the test driver.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <Application.h>
#include <TestDriver.h>
#include <View.h>
#include <Window.h>

class FixtureApp : public BApplication {
public:
    explicit FixtureApp(std::function<BWindow*()> newMake)
        : BApplication("application/x-vnd.tarnwicket-platform-test"), make(std::move(newMake)) {}

    void ReadyToRun() override {
        if (make) make()->Show();
    }

private:
    std::function<BWindow*()> make;
};

// The driver with the window that ReadyToRun showed.
struct Scene {
    platform::TestDriver driver;
    BWindow* window = nullptr;

    explicit Scene(std::function<BWindow*()> make) : driver([make] { return new FixtureApp(make); }) {
        auto windows = driver.Windows();
        if (!windows.empty()) window = windows.front().window;
    }

    rgb_color At(float x, float y) { return driver.PixelColor(window, BPoint(x, y)); }
    // Runs f on the window's thread state with the window locked; waits after.
    void Locked(const std::function<void()>& f) { driver.WithLocked(window, f); }
};

inline bool same_rgb(rgb_color a, rgb_color b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

inline std::string rgb_text(rgb_color c) {
    char text[16];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", c.red, c.green, c.blue);
    return text;
}

// A view that fills its update area with its high colour and remembers the
// update rectangles it was asked to draw.
class FillView : public BView {
public:
    FillView(BRect frame, const char* name, rgb_color color, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
             uint32 flags = B_WILL_DRAW)
        : BView(frame, name, mode, flags) {
        SetHighColor(color);
    }
    void Draw(BRect update) override {
        updates.push_back(update);
        FillRect(update);
    }
    std::vector<BRect> updates;
};
