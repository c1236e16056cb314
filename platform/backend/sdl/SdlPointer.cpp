/*
 * Asks the X server for the pointer when the window is on X11, and otherwise falls back to SDL's
 * global mouse state.
 */
#include "SdlPointer.h"

#include <SDL_syswm.h>

namespace platform::sdl {

void pointer_position(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        Window root = 0, child = 0;
        int windowX = 0, windowY = 0;
        unsigned int mask = 0;
        // False means the pointer is on another X screen; SDL's answer then overwrites x and y.
        if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX, &windowY, &mask)) return;
    }
#else
    (void)window;
#endif
    SDL_GetGlobalMouseState(x, y);
}

}  // namespace platform::sdl
