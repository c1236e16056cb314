// What SDL's Wayland driver keeps to itself about the seat: the keyboard's
// keymap and the layout group in force, for what keys make with Shift. A
// keyboard of our own on a queue of our own, dispatched on the main thread
// just before it is asked: events reach the connection in the order the
// compositor sent them, so a layout switch sent before a key is known by the
// time SDL hands that key over.
#pragma once

#include <memory>
#include <string>

struct wl_display;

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

    struct Impl;  // Wayland state; in the .cpp, which alone sees the Wayland headers

private:
    explicit WaylandSeat(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace platform::sdl
