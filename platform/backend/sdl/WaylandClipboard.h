// The Wayland clipboard (the seat's selection) through wl_data_device, on an
// event queue and a thread of its own. It shares SDL's display connection:
// compositors offer the selection only to the client with the keyboard focus
// and take a new one only with a serial of that client's input, so a
// connection without windows could do neither. SDL's own clipboard cuts a
// copy short when the reader takes more than a few milliseconds; this one
// feeds every reader at its pace, and waits for a silent owner only on the
// asking thread (which may give up at any time). Its keyboard is there for the serials of our input.
#pragma once

#include <memory>
#include <string>

#include "SystemClipboard.h"

struct wl_display;

namespace platform::sdl {

class WaylandClipboard final : public SystemClipboard {
public:
    // Null when the display has no seat or no data device manager. Call on
    // the main thread while SDL is not dispatching (before its event loop).
    static std::unique_ptr<WaylandClipboard> Open(wl_display* display);
    // Before SDL closes the display.
    ~WaylandClipboard() override;

    Backend::ClipboardRead Read(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline) override;
    void Write(std::shared_ptr<const std::string> text) override;

    struct Impl;  // Wayland state; in the .cpp, which alone sees the Wayland headers

private:
    explicit WaylandClipboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace platform::sdl
