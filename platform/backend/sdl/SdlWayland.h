// What SDL's Wayland driver shows only through a window: its display
// connection and the compositor's scale.
#pragma once

#include <SupportDefs.h>

struct wl_display;
struct wl_surface;
struct xdg_surface;
struct SDL_Window;

namespace platform::sdl {

struct WaylandProbe {
    wl_display* display = nullptr;  // SDL's connection; null when SDL does not run on Wayland
    int32 scale = 1;                // device pixels per window unit on the densest output
};

// Call on the main thread after SDL_Init, before any window is shown.
WaylandProbe probe_wayland();

// The window's Wayland surface; null off Wayland. Main thread.
wl_surface* wayland_surface(SDL_Window* window);
// The xdg_surface SDL gave a shown toplevel; null for others and off Wayland.
xdg_surface* wayland_xdg_surface(SDL_Window* window);

}  // namespace platform::sdl
