// A window for the control tests that keeps every command message it
// receives, and functions that read it back through the driver.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include <Message.h>
#include <Window.h>

#include "ViewFixture.h"

class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame = BRect(100, 100, 399, 299), const char* title = "controls")
        : BWindow(frame, title, B_TITLED_WINDOW, 0) {}

    void MessageReceived(BMessage* message) override {
        // The platform's own codes start with '_'; the tests' never do.
        if ((message->what >> 24) == '_') {
            BWindow::MessageReceived(message);
            return;
        }
        messages.push_back(*message);
        if (onMessage) onMessage(message);
    }

    void MenusBeginning() override {
        ++menusBeginning;
        if (onMenusBeginning) onMenusBeginning();
    }

    // Touched on the window's thread; read with the window locked.
    std::vector<BMessage> messages;
    // Read without the lock: while a menu is open the window's thread holds it.
    std::atomic<int> menusBeginning{0};
    std::function<void()> onMenusBeginning;    // set before the window shows
    std::function<void(BMessage*)> onMessage;  // likewise
};

// The codes the window received, in order.
inline std::vector<uint32> received(Scene& scene) {
    std::vector<uint32> codes;
    scene.Locked([&] {
        for (const BMessage& m : static_cast<RecordingWindow*>(scene.window)->messages)
            codes.push_back(m.what);
    });
    return codes;
}

inline int count_menu_windows(platform::TestDriver& driver) {
    int n = 0;
    for (const platform::WindowInfo& info : driver.Windows())
        if (info.isMenu && !info.hidden) ++n;
    return n;
}

inline std::string code_text(uint32 code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((code >> shift) & 0xFF);
    return s;
}
