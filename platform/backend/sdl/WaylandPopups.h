// Pop-up menus on Wayland. SDL 2.26 makes a pop-up's xdg_popup with an
// incomplete placement (compositors that check it end the program) and
// without a grab; here the menu's SDL window is never shown by SDL, and its
// surface gets the pop-up role from us instead: placed against its parent
// (a toplevel of SDL's or another of our pop-ups), sized as the menu, and
// grabbing the seat, so that the compositor dismisses it on a click
// elsewhere. SDL still owns the surface and reports its input.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <SupportDefs.h>

struct wl_display;
struct wl_seat;
struct wl_surface;
struct xdg_surface;

namespace platform::sdl {

class WaylandPopups {
public:
    // Null when the compositor offers no xdg_wm_base. Main thread, before
    // SDL's event loop.
    static std::unique_ptr<WaylandPopups> Open(wl_display* display);
    // Before SDL closes the display.
    ~WaylandPopups();

    // Where a pop-up goes, in surface units.
    struct Placement {
        wl_surface* parent = nullptr;  // a toplevel's surface or a pop-up's shown here
        // The toplevel's own xdg_surface (SDL's); null when parent is one of
        // our pop-ups.
        xdg_surface* parentToplevel = nullptr;
        int32 parentWidth = 1, parentHeight = 1;
        int32 x = 0, y = 0;  // the pop-up's top-left, from the parent's
        int32 width = 1, height = 1;
    };

    // Gives surface the pop-up role and maps it with the seat grabbed for
    // the input event named by serial. Waits for the compositor's first
    // configuration (after which the surface may take a buffer). False when
    // the parent is unknown or the compositor did not answer; the surface
    // then stays unmapped. Main thread.
    bool Show(wl_surface* surface, const Placement& where, wl_seat* seat, uint32_t serial);
    // Takes the role away (unmapping it), and first from the pop-ups opened
    // on it, deepest first, as the protocol wants; for a toplevel's surface,
    // from those opened on it. Main thread.
    void Hide(wl_surface* surface);
    // surface is one of our pop-ups, configured: frames may be attached.
    bool Mapped(wl_surface* surface) const;
    // Whether any pop-up is mapped.
    bool Any() const;
    // Handles what the compositor sent; returns the pop-ups it dismissed
    // since the last call (a click outside the program's surfaces, a focus
    // change). Main thread.
    std::vector<wl_surface*> Dispatch();

    struct Impl;  // Wayland state; in the .cpp, which alone sees the Wayland headers

private:
    explicit WaylandPopups(std::unique_ptr<Impl> state);
    std::unique_ptr<Impl> impl;
};

}  // namespace platform::sdl
