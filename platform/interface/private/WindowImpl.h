// A window's implementation state: its backing store, dirty area, mouse and
// focus state, shortcuts and link to the display. Internal to the platform
// (views, menus, alerts, panels, backends and the test driver use it).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <cctype>
#include <vector>

#include <Backend.h>
#include <InterfaceDefs.h>
#include <Window.h>
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>
#include <Region.h>

class BButton;
class BHandler;
class BMenu;
class BMenuBar;
class BView;
class BWindow;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// What a window is for the test driver's listing.
enum class WindowRole { Normal, Alert, FilePanel, Menu };

struct Shortcut {
    uint32 key;        // lower case
    uint32 modifiers;  // beyond B_COMMAND_KEY: only B_SHIFT_KEY and B_OPTION_KEY count
    BMessage message;
    BHandler* target;  // null: the window
};

}  // namespace platform

struct WindowImpl {
    explicit WindowImpl(BWindow* newWindow) : window(newWindow) {}
    ~WindowImpl();

    BWindow* const window;
    window_type type = B_TITLED_WINDOW;
    uint32 flags = 0;

    // Read from other threads (the test driver, the application): under
    // attributesMutex.
    mutable std::mutex attributesMutex;
    BRect frame;  // client area in screen coordinates
    std::string title;
    bool hidden = true;
    bool active = false;
    // Larger: shown or activated more recently. Shared with the display's
    // event sink, which stamps activations in the order the display made them.
    std::shared_ptr<std::atomic<uint64>> frontStamp = std::make_shared<std::atomic<uint64>>(0);
    // Whether the display has this window active now, set by the event sink
    // as the events arrive. An activation handled after the display has
    // already moved on is stale and is dropped, so that hooks (and the
    // application's window order) follow the display's last word.
    std::shared_ptr<std::atomic<bool>> displayActive = std::make_shared<std::atomic<bool>>(false);
    platform::WindowRole role = platform::WindowRole::Normal;

    // The backing store. Pixel reads from other threads hold surfaceMutex;
    // the window's thread holds it while drawing. It has `scale` device
    // pixels per window unit (the display's factor, fixed when the native
    // window is made); cr maps window units onto them.
    mutable std::recursive_mutex surfaceMutex;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int32 surfaceWidth = 0, surfaceHeight = 0;  // window units
    int32 scale = 1;

    // Touched with the window locked.
    BRegion dirty;  // window coordinates, waiting for the update pass
    BRect changed;  // drawn but not yet presented; invalid when none
    int32 updatesDisabled = 0;
    // Busy marks for the test driver: an update asked for from another thread
    // until the window's thread takes it up, and a quit until the window is gone.
    bool wakeBusy = false;
    bool quitBusy = false;
    bool inUpdate = false;
    uint64 layoutGeneration = 1;  // changes with any geometry; views cache clipping by it

    std::unique_ptr<platform::BackendWindow> native;
    platform::BackendWindowListener* sink = nullptr;  // not owned; see WindowImpl.cpp
    int32 showLevel = 1;                              // shown when <= 0
    bool everShown = false;

    // Input state, on the window's thread.
    BPoint mouse{-1, -1};  // last known position, window coordinates
    uint32 buttons = 0;
    BView* mouseView = nullptr;    // the view under the mouse at the last move
    BView* captureView = nullptr;  // keeps the mouse until all buttons are up
    BView* focus = nullptr;
    BButton* defaultButton = nullptr;
    BMenuBar* keyMenuBar = nullptr;
    std::vector<platform::Shortcut> shortcuts;

    // Held input (BWindow::HoldInput): the holders, and what waits for them,
    // each message with the handler it goes to.
    std::vector<BHandler*> holders;
    std::vector<std::pair<std::unique_ptr<BMessage>, BHandler*>> heldInput;
    // Whether input goes to the held queue instead (or, Escape, to the
    // holders); called for every message to the window itself.
    bool HoldInput(BMessage* message);
    void ReleaseHeld();  // the last holder is gone: replay

    // One-shot timers of the window's handlers (a scroll bar's repeat): when
    // one is due its message is posted to its target. On the window's thread
    // or with the window locked; times are on platform::timer_clock().
    struct Timer {
        BHandler* target;
        uint32 what;
        bigtime_t due;
    };
    std::vector<Timer> timers;
    void StartTimer(BHandler* target, uint32 what, bigtime_t delay);  // replaces target's timer for what
    void StopTimer(BHandler* target, uint32 what);
    bigtime_t NextTimer() const;     // the earliest due, or B_INFINITE_TIMEOUT
    void FireTimers(bigtime_t now);  // posts and forgets those due by now

    bigtime_t pulseRate = 500000;
    bigtime_t nextPulse = 0;
    bool pulsePosted = false;

    float minWidth = 0, maxWidth = 32768, minHeight = 0, maxHeight = 32768;

    // An alert's owner: the window it is shown over, kept above and made
    // transient for when the native window is made; for a menu, the window
    // it opens from. Set before the first Show.
    BWindow* modalOwner = nullptr;

    // Region of the surface that changed, folded into `changed`.
    void AddChanged(const BRect& windowRect);
    // Runs the update pass for the dirty area, then presents what changed.
    void DrawPending();
    // Hands what was drawn since the last call to the display.
    void Present();
    // Makes a backing store of the window's current size (contents lost).
    void ResizeSurface(int32 width, int32 height);
    // Resets cr's transformation to window units on the device pixels.
    void UseWindowUnits(cairo_t* context) const;
    // Forgets a view that leaves the window (focus, mouse, default button).
    void ForgetView(BView* view);
    void Invalidate(const BRegion& windowRegion);
    // The view tree changed shape: cached clipping is stale.
    void LayoutChanged() { ++layoutGeneration; }

    // Input routing, on the window's thread (see WindowInput.cpp).
    // Takes a mouse message's position and buttons into mouse and buttons;
    // a field the message lacks takes the value given.
    void ReadMouse(const BMessage* message, BPoint where, uint32 held);
    void MouseDown(BMessage* message);
    void MouseUp(BMessage* message);
    void MouseMoved(BMessage* message);
    void Wheel(BMessage* message);
    void KeyDown(BMessage* message);
    void KeyUp(BMessage* message);
    void Activated(bool active);
    void Pulse();
    // GetMouse: takes the oldest waiting mouse message, if any, into the state.
    void TakeMouseMessage();
    // The deepest visible view under a window point (the top view if no other).
    BView* ViewAt(BPoint where) const;
    void ApplySize(float width, float height, bool fromDisplay);
    void CreateNative();
    // What the window manager shows as the title.
    std::string NativeTitle(const std::string& title) const;
    void UpdateNativeLimits();
    void SendShortcut(uint32 key, uint32 modifiers);
    // Calls f for every view in tree order (parents first). A hook may add or
    // remove views meanwhile: views removed are not visited, views added are.
    void ForEachView(const std::function<void(BView*)>& f);
    uint64 viewsRemoved = 0;  // grows whenever a view leaves the window
    bool Navigate(bool backward);

    // While a modal window over this one waits for its answer (done() true):
    // this window's input is dropped (a press brings the modal window
    // forward), its resizes, moves and exposures are handled and drawn, and
    // every other message waits in the queue. Runs on the window's thread or
    // on a thread that holds the window locked. When the window is told to
    // stop meanwhile, block() waits for the answer instead.
    void WaitUnderModal(const std::function<bool()>& done, const std::function<void()>& block, const BMessenger& modal);
};

// Private message codes between the display link and the window.
enum : uint32 {
    TW_WINDOW_EXPOSED = '_EXP',
    TW_MODAL_ANSWERED = '_MDA',  // to the owner of a modal window: it has its answer
    TW_BRING_FORWARD = '_FWD',   // to a modal window: its owner was clicked or typed into
};

namespace platform {

// Every live window, for the test driver: the callback runs with the list
// locked (windows cannot go away meanwhile), front-most first.
void for_each_window(const std::function<void(BWindow*, WindowImpl*)>& f);
void add_window(WindowImpl* impl);
void remove_window(WindowImpl* impl);
// Stamps for the front-to-back order: each is larger than all before.
uint64 next_front_stamp();
// A view and its descendants in tree order, parents first.
void collect_views(BView* view, std::vector<BView*>* out);

// Keys of shortcuts: the first character of a key press's bytes (read by
// utf8_decode), folded to lower case.
inline uint32 fold_key(uint32 key) { return key < 0x80 ? uint32(std::tolower(int(key))) : key; }

// Modifiers that tell shortcuts apart beyond Command. Control comes with
// Command from the keyboard (Ctrl is the Command key here) and is ignored.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_OPTION_KEY;

}  // namespace platform
