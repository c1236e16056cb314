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

    // Wayland: a toplevel is active while the keyboard is on it or on a
    // pop-up opened from it (a grabbing pop-up may take the keyboard, which
    // must not read as the toplevel losing it). SDL's focus events only
    // mark the focus as changed; this, called once the events read so far
    // are handled, tells each toplevel what changed for it.
    void SettleFocus();
    // Wayland: the compositor dismissed a pop-up opened from root.
    void Dismissed(NativeWindow& root);

private:
    void HandleWindowEvent(NativeWindow& w, const SDL_WindowEvent& event);
    void HandleKey(NativeWindow& w, const SDL_KeyboardEvent& event);
    void HandleText(NativeWindow& w, const SDL_TextInputEvent& event);
    void Deliver(NativeWindow& w, const BackendEvent& event);
    bool IsRefocusMove(const SDL_Event& event);  // to be called for every event, in order
    bool PointerElsewhere(const NativeWindow& w);
    NativeWindow* KeyTarget(uint32 windowId);                   // null for windows already destroyed
    bool UndoZoom(NativeWindow& w, int32 width, int32 height);  // a size given while it may not be maximised

    SdlBackend& backend;          // owns this
    uint32 mouseWindow = 0;       // id of the window under the mouse
    bool textIsShortcut = false;  // the last key press was a chord: drop its text
    bool focusChanged = false;    // Wayland: SettleFocus has work
    int32 lastScancode = 0;
    // The modifiers held at the last key press, which its text carries:
    // SDL's current state may already include keys pressed after it, when
    // several events were read at once.
    uint32 textModifiers = 0;

    // How far the events seen last follow SDL's refocus after a release:
    // button up in refocusFrom at (refocusX, refocusY), leave it, enter refocusTo.
    enum class RefocusStep { Idle, Released, Left, Entered } refocus = RefocusStep::Idle;
    uint32 refocusFrom = 0, refocusTo = 0;
    int32 refocusX = 0, refocusY = 0;  // SDL's coordinates
};

}  // namespace platform::sdl
