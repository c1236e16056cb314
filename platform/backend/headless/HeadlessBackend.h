// A display kept in memory, for tests: windows with frames, shown and active
// states and size limits, a clipboard string and a bell counter. Events are
// injected by the test driver and reach the windows through the same listener
// path as the real display's events.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <Backend.h>

namespace platform {

class HeadlessWindow;

class HeadlessBackend : public Backend {
public:
    // Windows draw at scaleFactor device pixels per unit, as on a display
    // of that density; events and sizes stay in the application's units.
    explicit HeadlessBackend(int32 scaleFactor = 1);
    ~HeadlessBackend() override;

    status_t Init(std::string* errorText) override;
    void Run() override;
    void Stop() override;

    std::unique_ptr<BackendWindow> CreateWindow(const BackendWindowOptions& options,
                                                BackendWindowListener* listener) override;
    void Beep() override;
    uint32 Modifiers() override;
    void SetCursor(int32 cursor) override;
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& text) override;
    void ShareClipboardText(std::shared_ptr<const std::string> text) override;
    std::shared_ptr<const std::string> SharedClipboardText(size_t limit) override;
    void ScreenSize(int32* width, int32* height) override;
    float ScaleFactor() override { return float(scaleFactor); }

    // Delivers an event to a window as the display would; false if the window
    // is gone. Its modifiers become the current modifiers.
    bool Inject(const BackendWindow* window, const BackendEvent& event);
    // Makes a shown, non-popup window the active one (as a click on it would).
    // With refocus, a window that is active already loses and regains the
    // focus, as when the user goes to another window and back.
    bool ActivateWindow(const BackendWindow* window, bool refocus = false);
    // Resizes a window as the user would: within its limits, then tells it.
    bool UserResize(const BackendWindow* window, int32 width, int32 height);

    // What the display knows of a window, for tests.
    struct WindowState {
        std::string title;
        int32 x, y, width, height;
        bool shown, active, popup;
        int32 presents;
        int32 frameWidth, frameHeight;  // device pixels of the last frame presented
    };
    bool GetWindowState(const BackendWindow* window, WindowState* state);

    int32 BeepCount();
    int32 Cursor();

private:
    friend class HeadlessWindow;
    const int32 scaleFactor;
    std::mutex mutex;  // guards everything below and every window's state
    std::condition_variable stopped;
    bool stopRequested = false;
    std::vector<HeadlessWindow*> windows;  // live, not owned
    HeadlessWindow* active = nullptr;
    uint32 modifiers = 0;
    int32 cursor = 0;
    int32 beeps = 0;
    std::shared_ptr<const std::string> clipboard;  // null: no text

    HeadlessWindow* Find(const BackendWindow* window);
    void ActivateLocked(HeadlessWindow* window);  // null: none active
    void Remove(HeadlessWindow* window);
};

}  // namespace platform
