// What SDL's Wayland driver keeps to itself about the seat: the keyboard's
// keymap and the layout group in force, for what keys make with Shift, and
// the serial of the user's newest key or button press, for activating a
// window as that input's answer. A keyboard and pointer of our own on a
// queue of our own, dispatched on the main thread just before they are
// asked: events reach the connection in the order the compositor sent them,
// so a layout switch sent before a key is known by the time SDL hands that
// key over.
#pragma once

#include <memory>
#include <string>

#include <cstdint>

struct wl_display;
struct wl_seat;
struct wl_surface;

namespace platform::sdl {

class WaylandSeat {
public:
    // Null when the display has no seat. Main thread, before SDL's event loop.
    static std::unique_ptr<WaylandSeat> Open(wl_display* display);
    // Before SDL closes the display.
    ~WaylandSeat();

    // Handles what the compositor sent to our proxies so far. Main thread.
    void Dispatch();

    // What a key (a Linux input code) makes with Shift on the keyboard's
    // layout; empty when it makes none or no keymap came. Main thread.
    std::string ShiftedCharacter(int evdevCode);

    // Asks the compositor to give the surface the focus, with a token that
    // names the user's newest key or button press and the surface that had
    // the focus then (compositors grant focus for the user's input, and only
    // mark a window urgent otherwise). False when the compositor offers no
    // activation; waits for the compositor's answer. Main thread.
    bool Activate(wl_surface* surface);
    // A surface about to be destroyed: it is no longer named as the focused one.
    void Forget(wl_surface* surface);

    // The seat, and the serial of the user's newest key or button press (0
    // for none yet), for a grab that answers that input. Main thread.
    wl_seat* Seat() const;
    uint32_t InputSerial();

    struct Impl;  // Wayland state; in the .cpp, which alone sees the Wayland headers

private:
    explicit WaylandSeat(std::unique_ptr<Impl> state);
    std::unique_ptr<Impl> impl;
};

}  // namespace platform::sdl
