// Turns SDL's input and window events into the platform's, for the window
// they concern, on the main thread. Keeps what that takes across events:
// which window has the mouse, whether the text of the last key press belongs
// to a shortcut, and enough of the last events to recognise the moves SDL
// reports for a window the pointer is not over.
#pragma once

#include <SDL.h>

#include <Backend.h>

namespace platform::sdl {

class SdlBackend;
struct NativeWindow;

class SdlEventTranslator {
public:
    explicit SdlEventTranslator(SdlBackend& newBackend) : backend(newBackend) {}

    void Dispatch(const SDL_Event& event);

    // The window under the mouse; 0 for none.
    uint32 MouseWindow() const { return mouseWindow; }
    // A window being destroyed: no events are delivered for it any more.
    void Forget(uint32 windowId) {
        if (mouseWindow == windowId) mouseWindow = 0;
    }

private:
    void HandleWindowEvent(NativeWindow& w, const SDL_WindowEvent& event);
    void HandleKey(NativeWindow& w, const SDL_KeyboardEvent& event);
    void HandleText(NativeWindow& w, const SDL_TextInputEvent& event);
    void Deliver(NativeWindow& w, const BackendEvent& event);
    bool IsRefocusMove(const SDL_Event& event);  // to be called for every event, in order
    bool PointerElsewhere(const NativeWindow& w);
    bool UndoZoom(NativeWindow& w, int32 width, int32 height);  // a size given while it may not be maximised

    SdlBackend& backend;          // owns this
    uint32 mouseWindow = 0;       // id of the window under the mouse
    bool textIsShortcut = false;  // the last key press was a chord: drop its text
    int32 lastScancode = 0;

    // How far the events seen last follow SDL's refocus after a release:
    // button up in refocusFrom at (refocusX, refocusY), leave it, enter refocusTo.
    enum class RefocusStep { Idle, Released, Left, Entered } refocus = RefocusStep::Idle;
    uint32 refocusFrom = 0, refocusTo = 0;
    int32 refocusX = 0, refocusY = 0;  // SDL's coordinates
};

}  // namespace platform::sdl
