/*
 * Asks SDL's window information for what it knows of Wayland: the display connection, the scale
 * and the protocol objects behind a window. Each function checks the subsystem before it reads the
 * Wayland part of the info, which shares its storage with other systems' data. Off Wayland the
 * pointers come back null and the scale stays 1.
 */
#include "SdlWayland.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_syswm.h>

#include <ScaleFactor.h>

namespace platform::sdl {

// A hidden window that is never mapped: SDL gives a high-density window the
// largest scale of the outputs when it is made, before the compositor shows it.
WaylandProbe probe_wayland() {
    WaylandProbe probe;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return probe;
    SDL_SysWMinfo info;
    // The version must be filled in before the query, as SDL uses it to tell which layout the
    // caller expects.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
        probe.display = info.info.wl.display;
        int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
        SDL_GetWindowSize(window, &width, &height);
        SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
        // Rounds to the nearest whole scale: 16 units over 24 pixels give (24 + 8) / 16 = 2, over
        // 20 pixels 1.
        if (width > 0) probe.scale = std::clamp((pixelWidth + width / 2) / width, 1, int(kMaxScaleFactor));
    }
    SDL_DestroyWindow(window);
#endif
    return probe;
}

wl_surface* wayland_surface(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        return info.info.wl.surface;
#else
    (void)window;
#endif
    return nullptr;
}

xdg_surface* wayland_xdg_surface(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        return info.info.wl.xdg_surface;
#else
    (void)window;
#endif
    return nullptr;
}

}  // namespace platform::sdl
