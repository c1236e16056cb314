// The one interface between the platform's windows and a display. The SDL
// backend shows real windows; the headless backend keeps them in memory for
// tests. Nothing above this header knows which one runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SupportDefs.h>

namespace platform {

// Events a backend delivers for a window. Coordinates are client-area pixels
// in the application's units.
struct BackendEvent {
    enum Kind {
        MouseDown,
        MouseUp,
        MouseMoved,
        MouseExited,
        Wheel,
        KeyDown,
        KeyUp,
        Activated,
        Deactivated,
        CloseRequested,
        Moved,
        Resized,
        Exposed,
    } kind;
    float x = 0, y = 0;  // mouse position; Moved: new left-top; Resized: width-1, height-1
    uint32 buttons = 0;  // B_PRIMARY_MOUSE_BUTTON ... (InputDefs.h)
    int32 clicks = 1;
    uint32 modifiers = 0;          // B_SHIFT_KEY, B_COMMAND_KEY ...
    float wheelX = 0, wheelY = 0;  // positive y scrolls down
    std::string bytes;             // KeyDown: UTF-8 text or one key byte (B_LEFT_ARROW ...)
    int32 key = 0;                 // raw key code for KeyDown/KeyUp
    bigtime_t when = 0;
};

// Receives a window's events; implemented by the platform's window code.
// Called on the backend's event thread; implementations post messages.
class BackendWindowListener {
public:
    virtual ~BackendWindowListener() = default;
    virtual void HandleBackendEvent(const BackendEvent& event) = 0;
};

struct BackendWindowOptions {
    std::string title;
    int32 x = 0, y = 0, width = 1, height = 1;  // client area; width, height in pixels
    bool popup = false;                         // menus: no decoration, never takes focus
    bool resizable = true;
    bool hResizable = true;
    bool vResizable = true;
    int32 minWidth = 1, minHeight = 1, maxWidth = 32768, maxHeight = 32768;
    // What the window manager offers for the window besides resizing.
    bool closable = true;
    bool minimizable = true;
    bool zoomable = true;
    // A dialog (an alert) kept above parent and modal to it; parent may be
    // null. The parent is a window of this backend that outlives the call.
    // For a pop-up, the window it opens from (a menu's owner, or the menu
    // of a submenu's item); its position is taken as relative to that one.
    bool dialog = false;
    class BackendWindow* parent = nullptr;
};

// A frame handed to the display: BGRA pixels (cairo ARGB32), stride in bytes.
struct BackendFrame {
    const uint8* pixels;
    int32 width, height, stride;
};

class BackendWindow {
public:
    virtual ~BackendWindow() = default;
    // All may be called from any thread.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void MoveTo(int32 x, int32 y) = 0;
    virtual void ResizeTo(int32 width, int32 height) = 0;
    virtual void SetSizeLimits(int32 minW, int32 maxW, int32 minH, int32 maxH) = 0;
    // Raises and focuses the window, restoring it first if it is minimised.
    virtual void Activate() = 0;
    // Copies the frame (or the part dirtyX..dirtyX+dirtyW) for presenting.
    // The frame is in device pixels, ScaleFactor() to a unit; the part is in
    // the window's units.
    virtual void Present(const BackendFrame& frame, int32 dirtyX, int32 dirtyY, int32 dirtyW, int32 dirtyH) = 0;
    // Ends the native window; no events follow once it returns on the backend's thread.
    virtual void Destroy() = 0;
    virtual void SetCursor(int32 cursor) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Prepares the display; an error (no display) leaves a message in errorText.
    virtual status_t Init(std::string* errorText) = 0;
    // Runs the event loop on the calling (main) thread until Stop.
    virtual void Run() = 0;
    virtual void Stop() = 0;  // any thread

    virtual std::unique_ptr<BackendWindow> CreateWindow(const BackendWindowOptions& options,
                                                        BackendWindowListener* listener) = 0;
    virtual void Beep() = 0;
    virtual uint32 Modifiers() = 0;
    virtual void SetCursor(int32 cursor) = 0;  // 0 default, 1 I-beam, 2 hand
    // The system clipboard's text (empty when none), and publishing text.
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    // The same for large text, without copies where the backend can: text
    // published is held as given, and text read is refused (null) when it
    // passes `limit` bytes or cannot be held. Defaults go through the above.
    virtual void ShareClipboardText(std::shared_ptr<const std::string> text);
    virtual std::shared_ptr<const std::string> SharedClipboardText(size_t limit);
    // A read of the clipboard that a window does not wait for: it runs on a
    // thread of its own and ends early, without text, when `cancel` is set
    // (B_CANCELED) or `deadline` (system_time) passes (B_TIMED_OUT). Also
    // B_TIMED_OUT: the owner fell silent; B_BAD_DATA: what it sent was not
    // text; B_NOT_ALLOWED: longer than `limit`; B_OK with null: no text.
    // The default reads through SharedClipboardText, which cannot stop early.
    struct ClipboardRead {
        std::shared_ptr<const std::string> text;
        status_t status = B_OK;
    };
    virtual ClipboardRead ReadClipboardText(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline);
    // Whether ReadClipboardText answers at once, so that it may be called on
    // the window's own thread.
    virtual bool ClipboardAnswersAtOnce() { return false; }
    virtual void ScreenSize(int32* width, int32* height) = 0;
    // Device pixels per coordinate unit: a whole number, 2 on a doubled
    // display, 1 when unknown. Windows, sizes, positions and events are in
    // units; only frames are in device pixels.
    virtual float ScaleFactor() = 0;
};

// The backend this process uses: the SDL backend in the program, the headless
// one in tests (selected by which library is linked, or installed by a test).
Backend* current_backend();
void set_backend(std::unique_ptr<Backend> backend);
// Defined by the linked backend library.
std::unique_ptr<Backend> create_default_backend();

}  // namespace platform
