// The display backend on SDL2. SDL's event loop and every SDL call run on the
// main thread (the one that called Init and Run). Other threads hand work to
// it as tasks: queued in order, woken by one SDL user event, and, where a
// result is needed, waited for. The main thread never waits for another
// thread, so those waits cannot deadlock.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <SDL.h>

struct wl_surface;

#include <Backend.h>

#include "SdlEventTranslator.h"
#include "SdlTaskQueue.h"

namespace platform::sdl {

struct NativeWindow;
class SystemClipboard;
class WaylandSeat;
class WaylandFramebuffers;
class WaylandPopups;

class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;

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
    void ScreenSize(int32* width, int32* height) override;
    float ScaleFactor() override;
    // SDL's window coordinates per unit of the application: device pixels
    // on X11, the compositor's logical pixels (the units) on Wayland.
    float UnitScale();

    // Runs task on the main thread after the tasks posted before it. Dropped
    // once the event loop has ended.
    void Post(std::function<void()> task);
    // Runs task on the main thread and waits for it (at once when called
    // there). False when it could not run because the loop has ended.
    bool Call(const std::function<void()>& task);
    bool OnMainThread() const;

    // Window operations; main thread only (SdlWindow posts them).
    void ShowNative(NativeWindow& w);
    void HideNative(NativeWindow& w);
    void MoveNative(NativeWindow& w, int32 x, int32 y);
    void ResizeNative(NativeWindow& w, int32 width, int32 height);
    void LimitNative(NativeWindow& w, int32 minW, int32 maxW, int32 minH, int32 maxH);
    void ActivateNative(NativeWindow& w);
    void DestroyNative(NativeWindow& w);
    void CursorNative(NativeWindow& w, int32 cursor);
    // Copies the window's pending dirty part (or the whole last frame) to the screen.
    void PresentNative(NativeWindow& w, bool whole);

    // For the event translator; main thread only.
    NativeWindow* Find(uint32 windowId);  // null for windows already destroyed
    void ClampSize(const NativeWindow& w, int32* width, int32* height) const;
    void ApplyCursorOf(const NativeWindow& w);  // the mouse entered w
    void NoteModifiers(uint32 beModifiers);     // as a key event reports them
    // What the key makes with Shift on the keyboard's layout; empty when unknown.
    std::string ShiftedCharacter(const NativeWindow& w, SDL_Scancode scancode);
    bool PopupShown() const;  // a menu is open
    // The shown pop-up the pointer is over now (the last shown where they
    // overlap); null for none. Asks the display only while a pop-up is shown.
    NativeWindow* PopupUnderPointer();
    // The toplevel a pop-up opens from, through its parent menus; w itself
    // when it is no pop-up; null when that window is gone.
    NativeWindow* RootOf(NativeWindow& w);
    bool OnWayland() const { return wayland; }
    // A Wayland pop-up whose role is ours (WaylandPopups.h), not SDL's.
    bool OurPopup(const NativeWindow& w) const;
    template <typename F>
    void ForEachWindow(F&& f) {
        for (auto& [id, w] : windows)
            f(*w);
    }

private:
    void Dispatch(const SDL_Event& event);
    void ApplyCursor(int32 cursor);
    bool PresentShared(NativeWindow& w, bool whole);  // Wayland, through our own buffers
    // Wayland pop-ups, given their role by us (WaylandPopups.h).
    void ShowPopup(NativeWindow& w);
    NativeWindow* FindBySurface(wl_surface* surface);
    void DispatchPopups();

    std::atomic<bool> initialised{false};  // set on the main thread, after mainThread
    std::thread::id mainThread;

    // Main thread only.
    std::map<uint32, std::shared_ptr<NativeWindow>> windows;
    SDL_Cursor* cursors[3] = {};  // arrow, I-beam, hand
    int32 appCursor = 0;
    uint32 showCount = 0;  // Show calls so far: NativeWindow::shownOrder
    SdlEventTranslator events{*this};

    // X11's or Wayland's, or SDL's own where neither opens; chosen at Init.
    std::unique_ptr<SystemClipboard> clipboard;
    // Null off Wayland: the keyboard's layout comes from the X server then.
    std::unique_ptr<WaylandSeat> waylandSeat;
    // Null off Wayland (or without shared memory): SDL's window surface then.
    std::unique_ptr<WaylandFramebuffers> waylandFrames;
    // Null off Wayland (or without our frames): SDL's own pop-ups then.
    std::unique_ptr<WaylandPopups> waylandPopups;

    std::atomic<bool> stopRequested{false};
    std::atomic<uint32> modifierState{0};
    std::atomic<int32> screenWidth{1280}, screenHeight{1024};  // device pixels, as last asked
    std::atomic<int32> scaleFactor{1};                         // found at Init; fixed for the process
    std::atomic<int32> unitScale{1};                           // likewise
    bool wayland = false;                                      // SDL runs on Wayland; set at Init

    SdlTaskQueue tasks;
};

}  // namespace platform::sdl
