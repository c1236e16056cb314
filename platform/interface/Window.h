// A window: a looper with a tree of views, a backing store and a place on the
// display. Its frame is the client area in screen coordinates.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Badge.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

class BButton;
class BMenuBar;
class BView;
struct MenuTracker;
struct WindowImpl;  // backing store, dirty region, backend link; in WindowImpl.h

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
    B_POPUP_WINDOW = 1000,  // platform use: menus; no decoration, never focused
};

enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_NOT_MINIMIZABLE = 0x00004000,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_AVOID_FRONT = 0x00000080,
    B_AVOID_FOCUS = 0x00002000,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
    B_QUIT_ON_WINDOW_CLOSE_FLAG = 0x00100000,
};

// To each holder of a window's input when the user presses Escape.
enum : uint32 { TW_HELD_INPUT_ESCAPE = '_HES' };

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;  // deletes its views

    // Hooks.
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;  // default: true
    virtual void WindowActivated(bool active);
    virtual void MenusBeginning();
    virtual void MenusEnded();
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void Quit() override;

    // The first Show starts the window's thread; messages posted earlier wait.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    void Minimize(bool minimize);
    void Activate(bool active = true);
    bool IsActive() const;
    bool IsFront() const;

    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(double x, double y);
    void MoveBy(double dx, double dy);
    void ResizeTo(double width, double height);
    void ResizeBy(double dw, double dh);
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
    void CenterOnScreen();

    const char* Title() const;
    void SetTitle(const char* title);
    window_type Type() const;
    uint32 Flags() const;

    void AddChild(BView* child, BView* before = nullptr);  // takes ownership
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint point) const;  // deepest visible view under a window point
    BView* CurrentFocus() const;
    BMenuBar* KeyMenuBar() const;
    void SetKeyMenuBar(BMenuBar* bar);
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const;

    // Command-key shortcuts: key is a character or key byte (compared without
    // case); modifiers are added to B_COMMAND_KEY. The message is copied.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers);

    // Not in the Be API: long work on the window's document (a paste waiting
    // for the clipboard, a save). While any handler holds the window's input,
    // the input meant for the document waits: keys (shortcuts too), presses
    // and drags outside the scroll bars and the key menu bar. It is kept in
    // the order it came and replayed in that order, ahead of anything newer,
    // when the last hold is released. Escape goes at once to every holder as
    // a TW_HELD_INPUT_ESCAPE message, its cue to give the work up. The menu
    // bar and closing stay live, and the scroll bars and the wheel while no
    // input waits (after that they wait in turn, so that a click replayed
    // lands where it was aimed); the window
    // disables, in MenusBeginning, the menu items that would change the
    // document (IsInputHeld). On the window's thread, or with it locked.
    void HoldInput(BHandler* holder);
    void ReleaseInput(BHandler* holder);  // a holder that is deleted releases too
    bool IsInputHeld() const;
    // Puts a message for the document (a panel's command) behind the held
    // input; copied. Handled at once when nothing is held.
    void HoldMessage(BMessage* message, BHandler* target = nullptr);

    // A message `what` for target, handled on this window's thread once delay
    // (microseconds) has passed; a second one for the same target and what
    // replaces the first. From the window's thread or with it locked.
    void StartTimer(BHandler* target, uint32 what, bigtime_t delay);
    void StopTimer(BHandler* target, uint32 what);

    void SetPulseRate(bigtime_t rate);  // microseconds; 500000 by default
    bigtime_t PulseRate() const;
    // Draws pending updates now (from the window's thread).
    void UpdateIfNeeded();
    bool NeedsUpdate() const;
    void DisableUpdates();
    void EnableUpdates();
    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    BRect ConvertToScreen(BRect rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    // The window's implementation state, for the platform's own code
    // (drawing, menus, alerts, backends, the test driver).
    WindowImpl* Impl() const { return impl.get(); }
    // For the window's implementation: the root of the view tree, and the
    // looper's wake-up. For it and the menu tracking: taking this window's
    // input out of its queue, on the window's thread.
    BView* TopView(Badge<WindowImpl>) const { return topView; }
    void WakeLooper(Badge<WindowImpl>) { Wake(); }
    std::unique_ptr<BMessage> TakeQueuedInput(Badge<WindowImpl>, const std::function<bool(const BMessage&)>& match) {
        return TakeQueuedMessage(match);
    }
    std::unique_ptr<BMessage> TakeQueuedInput(Badge<MenuTracker>, const std::function<bool(const BMessage&)>& match) {
        return TakeQueuedMessage(match);
    }
    // For the held input's replay (WindowImpl::ReleaseHeld).
    void QueueInputFirst(Badge<WindowImpl>, std::vector<std::pair<std::unique_ptr<BMessage>, BHandler*>> messages) {
        QueueFirst(std::move(messages));
    }
    // For the implementation's wait under a modal window (BLooper::WaitForQueued).
    status_t WaitForQueuedInput(Badge<WindowImpl>, const std::function<bool(const BMessage&)>& match,
                                bigtime_t timeout) {
        return WaitForQueued(match, timeout);
    }

protected:
    void QueueEmptied() override;
    void MessageHandled() override;
    // Pulses: the loop's timer posts B_PULSE at the pulse rate while a view
    // wants pulses and automatic pulses are on.
    bigtime_t NextWakeup() override;
    void WakeupReached() override;

private:
    std::unique_ptr<WindowImpl> impl;
    BView* topView = nullptr;  // owned through impl; root of the view tree
};
