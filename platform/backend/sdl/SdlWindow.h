// One real window on the display. The handle lives on the platform window's
// side and may be used from any thread; every SDL call it causes runs on the
// main thread, in the order the calls were made.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <SDL.h>

#include <Backend.h>

namespace platform::sdl {

class SdlBackend;

// State of one native window, shared by its handle and the backend's event
// loop (which keeps it in its window table until the SDL window is gone).
struct NativeWindow {
    // Main thread only.
    SDL_Window* window = nullptr;
    uint32 id = 0;  // SDL window id; events name windows by it
    bool popup = false;
    bool shown = false;
    bool mouseInside = false;      // a MouseExited is owed when the mouse leaves
    float mouseX = 0, mouseY = 0;  // last pointer position reported to it
    uint32 shownOrder = 0;         // later shown windows lie above earlier ones
    int32 x = 0, y = 0;            // client area as last asked for or reported
    int32 width = 1, height = 1;
    int32 minWidth = 1, maxWidth = 32768, minHeight = 1, maxHeight = 32768;
    bool fixedWidth = false;  // not horizontally resizable: min = max = width
    bool fixedHeight = false;
    bool zoomable = true;  // what the window manager may do to it
    bool minimizable = true;
    uint32 parentId = 0;  // a dialog's parent window, by SDL id
    uint32 ownerId = 0;   // a pop-up's: the window it opens from, by SDL id; 0 for none
    // Wayland: an Activated went to the listener and no Deactivated since.
    bool activeReported = false;
    uint32 placeDeadline = 0;  // SDL ticks until which a window-manager move is corrected
    // A window that may not be maximised gets back the size it had before:
    // SDL ticks until which other sizes the window manager gives it are undone.
    uint32 unzoomDeadline = 0;
    int32 cursor = -1;  // -1: the application's cursor
    // Where frames go through a renderer (SdlScaledPresent.h); null elsewhere.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the frame's size, in pixels
    int32 textureWidth = 0, textureHeight = 0;
    bool noRenderer = false;  // SDL could make none: the window surface it is

    // Held while an event is handed to the listener, so that once Destroy has
    // cleared the listener no delivery is running or can start.
    std::mutex listenerLock;
    BackendWindowListener* listener = nullptr;

    // The last frame, kept whole so that an exposure is repainted on the main
    // thread without asking the window. Pixels are cairo ARGB32.
    std::mutex frameLock;
    std::vector<uint8> pixels;
    int32 frameWidth = 0, frameHeight = 0;                               // pixels; stride is frameWidth * 4
    int32 dirtyLeft = 0, dirtyTop = 0, dirtyRight = 0, dirtyBottom = 0;  // pixels, right/bottom exclusive
    bool presentQueued = false;  // a present task is on its way to the main thread
};

class SdlWindow : public BackendWindow {
public:
    SdlWindow(SdlBackend* backend, std::shared_ptr<NativeWindow> native);
    ~SdlWindow() override;  // destroys the native window if Destroy was not called

    void Show() override;
    void Hide() override;
    void SetTitle(const std::string& title) override;
    void MoveTo(int32 x, int32 y) override;
    void ResizeTo(int32 width, int32 height) override;
    void SetSizeLimits(int32 minW, int32 maxW, int32 minH, int32 maxH) override;
    void Activate() override;
    void Present(const BackendFrame& frame, int32 dirtyX, int32 dirtyY, int32 dirtyW, int32 dirtyH) override;
    void Destroy() override;
    void SetCursor(int32 cursor) override;

    // For the backend, on the main thread.
    NativeWindow& Native() const { return *native; }

private:
    SdlBackend* backend;  // not owned; outlives every window
    std::shared_ptr<NativeWindow> native;
    bool destroyed = false;  // touched only by the owning window's thread
};

}  // namespace platform::sdl
