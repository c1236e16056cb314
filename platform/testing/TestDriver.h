// Runs an application on the headless backend and drives it as a person would:
// injected mouse and keys, alerts and file panels answered, pixels read back.
// Every action returns after the whole application is idle again (all loopers
// waiting with empty queues, no update pending); there are no sleeps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>

class BApplication;
class BWindow;

namespace platform {

struct WindowInfo {
    BWindow* window;  // valid while the window lives; compare, lock to use
    std::string title;
    BRect frame;  // screen coordinates of the client area
    bool hidden;
    bool active;
    bool isAlert;
    bool isFilePanel;
    bool isMenu;
};

class TestDriver {
public:
    // Starts makeApp()'s application on the headless backend with the given
    // launch paths (the process's "command line"); Run happens on a thread of
    // the driver. Returns once the application is idle after ReadyToRun.
    // The display has scaleFactor device pixels per unit (a dense display
    // at 2); everything the driver takes and gives is in window units, but
    // the device pixel functions below.
    TestDriver(std::function<BApplication*()> makeApp, std::vector<std::string> launchPaths = {},
               int32 scaleFactor = 1);
    ~TestDriver();  // quits the application if it still runs

    void WaitForIdle();
    bool AppRunning() const;  // false once Run has returned
    // Waits until Run returns (after a quit); false on timeout. This limit
    // and the one for idleness are five times as long in sanitizer builds.
    bool WaitForQuit(int timeoutMs = 10000);

    std::vector<WindowInfo> Windows() const;  // front-most first
    // What the display shows in w's title bar; empty before w is shown.
    std::string DisplayTitle(BWindow* w) const;
    BWindow* FindWindow(const std::string& title) const;  // first visible with that title
    BWindow* ActiveWindow() const;

    // Input, in window coordinates of the client area.
    void MouseDown(BWindow* w, BPoint where, uint32 buttons = 1, int32 clicks = 1, uint32 modifiers = 0);
    void MouseUp(BWindow* w, BPoint where, uint32 modifiers = 0);
    void MouseMove(BWindow* w, BPoint where, uint32 buttons = 0, uint32 modifiers = 0);
    void Click(BWindow* w, BPoint where, uint32 modifiers = 0, int32 clicks = 1);
    void Drag(BWindow* w, BPoint from, BPoint to, uint32 modifiers = 0, int32 steps = 4);
    void Wheel(BWindow* w, BPoint where, float deltaY);
    // Text typed as by the keyboard: each UTF-8 character one key press.
    void Type(BWindow* w, const std::string& text, uint32 modifiers = 0);
    // One key: a character or a key byte (B_LEFT_ARROW ...), with modifiers
    // (B_COMMAND_KEY for a shortcut).
    void Key(BWindow* w, uint32 key, uint32 modifiers = 0);
    // A Command chord on a keyboard layout whose key makes unshifted alone
    // and shifted with Shift (UTF-8), named as the display names it.
    void LayoutChord(BWindow* w, const std::string& unshifted, const std::string& shifted, uint32 modifiers);
    // Makes w the window activated last (a window already active loses and
    // regains the focus, so every activation hook runs once more).
    void Activate(BWindow* w);
    void Close(BWindow* w);  // the close box
    // Resizes as the user dragging the border would (sizes as BWindow::ResizeTo
    // takes them); the display keeps the window's size limits.
    void Resize(BWindow* w, float width, float height);
    void Pulse(BWindow* w = nullptr);  // one pulse to a window (all when null)
    // Moves the windows' timer clock (it starts at 0) on by microseconds,
    // firing each timer as the clock reaches it, in order, and waiting for
    // idleness after each: a button held for 400 ms is a press, then this.
    void AdvanceTime(bigtime_t microseconds);

    // Chooses a menu item by path ("File/Save", "Display/Separator/8 Bit") in w's
    // menu bar as a click would, after MenusBeginning. False if not found or disabled.
    bool ChooseMenuItem(BWindow* w, const std::string& path);

    // Alerts: the text of the alert waiting (empty when none) and answering it.
    std::string AlertText() const;
    std::vector<std::string> AlertLines() const;  // the text as wrapped on screen
    std::vector<std::string> AlertButtons() const;
    bool AnswerAlert(const std::string& buttonLabel);
    // File panels: answer the showing panel with a path (open: one or more
    // files; save: directory + name), or cancel it.
    bool AnswerOpenPanel(const std::vector<std::string>& paths);
    bool AnswerSavePanel(const std::string& directory, const std::string& name);
    bool CancelPanel();

    // The window's backing store (0xAARRGGBB) at a window point (the device
    // pixel there: the top left one of a window pixel); a PNG of it.
    uint32 Pixel(BWindow* w, BPoint where) const;
    rgb_color PixelColor(BWindow* w, BPoint where) const;
    bool SavePNG(BWindow* w, const std::string& path) const;
    // One device pixel of the backing store (0 outside); the whole of it,
    // row by row, with its size; and the size in device pixels of the last
    // frame the display was given (0 x 0 before).
    uint32 DevicePixel(BWindow* w, int32 x, int32 y) const;
    std::vector<uint32> DeviceImage(BWindow* w, int32* width, int32* height) const;
    void DeviceSize(BWindow* w, int32* width, int32* height) const;

    int32 BeepCount() const;
    void ResetBeepCount();
    // Sets the headless clipboard's text / reads it.
    void SetClipboardText(const std::string& text);
    std::string ClipboardText() const;
    // A clipboard owner that keeps readers waiting: while held, pastes wait
    // beside their windows (the application counts as idle meanwhile).
    // ReleaseClipboard answers them with outcome (B_OK: the text there is;
    // B_TIMED_OUT: as if their time ran out; B_BAD_DATA: not text) and
    // waits until the application is idle again.
    void HoldClipboard();
    void ReleaseClipboard(status_t outcome = B_OK);
    int32 WaitingClipboardReads() const;  // reads the held clipboard keeps waiting

    // Keeps w's thread busy (w locked by the driver) while inputs() queues
    // input for it: the driver's input calls then return without waiting.
    // Waits for idleness once w is free again. Activate w first.
    void WhileBusy(BWindow* w, const std::function<void()>& inputs);
    // Runs f on w's thread-side state with w locked.
    void WithLocked(BWindow* w, const std::function<void()>& f);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace platform
