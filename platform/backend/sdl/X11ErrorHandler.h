// The process's handler for X protocol errors. Xlib's default handler ends
// the process on any error, yet some are ordinary races between this
// process and the X server: the window manager destroys the frame of a
// window that is being hidden while SDL still asks where that frame is, or
// a window is gone by the time a request about it arrives. Errors about
// windows that no longer exist are ignored here on every connection;
// everything else goes on to the handler that was installed before (Xlib's,
// which ends the process). SDL's handler sits above this one and hands every
// error down to it.
#pragma once

struct _XDisplay;

namespace platform::sdl {

class X11ErrorHandler {
public:
    // Xlib has one handler per process. Install on the main thread before
    // SDL's video starts: SDL's handler then chains to this one, and SDL
    // puts this one back before it closes its connections at SDL_Quit.
    // Installing twice is harmless.
    static void Install();
    // Puts the chained handler back if this one is installed (after SDL_Quit).
    static void Uninstall();

    // A connection whose errors are all its owner's business (the
    // clipboard's: a reader's window may vanish mid-transfer); null for none.
    static void SetQuietDisplay(_XDisplay* display);
};

}  // namespace platform::sdl
