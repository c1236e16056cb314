// Frames shown on Wayland through shared-memory buffers of our own, attached
// to SDL's surfaces. SDL 2.26 has no software framebuffer on Wayland: its
// window surface runs on OpenGL, which on a machine without a GPU is Mesa's
// software rasteriser, with its threads (about thirty) and memory per window.
// A 2D program needs none of it: its frames are already pixels.
#pragma once

#include <memory>

#include <SupportDefs.h>

struct wl_display;
struct wl_surface;

namespace platform::sdl {

class WaylandFramebuffers {
public:
    // Null when the display offers no shared memory. Main thread, before
    // SDL's event loop.
    static std::unique_ptr<WaylandFramebuffers> Open(wl_display* display);
    // Before SDL closes the display.
    ~WaylandFramebuffers();

    // Shows a frame (cairo ARGB32 pixels, width * 4 a row) on the surface,
    // at `scale` pixels a surface unit; the part that changed is left, top,
    // right, bottom (exclusive) in pixels. False when no buffer could be
    // made. Main thread.
    bool Present(wl_surface* surface, const uint8* pixels, int32 width, int32 height, int32 scale, int32 left,
                 int32 top, int32 right, int32 bottom);
    // A surface about to be destroyed: its buffers go.
    void Forget(wl_surface* surface);
    // Handles the compositor's releases of buffers. Main thread.
    void Dispatch();

    struct Impl;  // Wayland state; in the .cpp, which alone sees the Wayland headers

private:
    explicit WaylandFramebuffers(std::unique_ptr<Impl> state);
    std::unique_ptr<Impl> impl;
};

}  // namespace platform::sdl
