// What the window manager is told about a window beyond what SDL says: that
// an alert is a dialog kept above and modal to its parent, and which frame
// buttons and functions a window offers. On X11 these are the EWMH window
// type and state, the transient-for hint and the Motif hints; elsewhere only
// what SDL offers (a parent for the dialog). Kept apart because the X11
// headers define names (None, Window, Status) that clash with everything else.
#pragma once

#include <SDL.h>

namespace platform::sdl {

struct WindowManagerHints {
    bool dialog = false;
    SDL_Window* parent = nullptr;  // a dialog's; may be null
    bool resizable = true;
    bool closable = true;
    bool minimizable = true;
    bool zoomable = true;
};

// Call on the main thread after creating the window, before showing it.
void apply_window_manager_hints(SDL_Window* window, const WindowManagerHints& hints);

// Whether the native window still exists. Another X client may destroy it
// (xdotool windowclose does); SDL then waits forever, when it is hidden or
// destroyed, for an unmap that never comes. True off X11.
bool native_window_exists(SDL_Window* window);

// Lets SDL hide and destroy a window that another client has destroyed: SDL
// finds the unmap it waits for already queued.
void prepare_to_destroy_gone_window(SDL_Window* window);

}  // namespace platform::sdl
