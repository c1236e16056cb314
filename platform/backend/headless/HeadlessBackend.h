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
    ClipboardRead ReadClipboardText(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline) override;
    bool ClipboardAnswersAtOnce() override;
    // For tests: a clipboard owner that does not answer. While held, reads
    // wait (until given up, or their deadline) and the clipboard does not
    // answer at once. ReleaseClipboard ends each waiting read with outcome
    // (B_OK: the text there is) and returns once every one has ended.
    void HoldClipboard();
    void ReleaseClipboard(status_t outcome);
    int32 WaitingClipboardReads();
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
    bool clipboardHeld = false;
    status_t clipboardOutcome = B_OK;  // for the reads waiting when it is released
    int32 clipboardReads = 0;          // waiting while held
    std::condition_variable clipboardChanged;

    HeadlessWindow* Find(const BackendWindow* window);
    void ActivateLocked(HeadlessWindow* window);  // null: none active
    void Remove(HeadlessWindow* window);
};

}  // namespace platform
