#include "SdlBell.h"

#include <SDL_syswm.h>

namespace platform::sdl {

void ring_bell(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XBell(info.info.x11.display, 0);
        XFlush(info.info.x11.display);
    }
#else
    (void)window;
#endif
}

}  // namespace platform::sdl
