// A private event queue on SDL's display connection, with the compositor's
// globals announced on it. What we speak to the compositor beside SDL (the
// seat's keymap, frames, the clipboard, pop-up menus) lives on queues of its
// own, so that SDL's dispatching never runs our listeners and ours never
// runs SDL's. Proxies made from the registry, and those made from them, are
// on this queue.
#pragma once

#include <cstdint>
#include <functional>

struct wl_display;
struct wl_event_queue;
struct wl_registry;

namespace platform::sdl {

class WaylandQueue {
public:
    // Called for each global the compositor announces; the handler binds
    // what it wants from the registry.
    using GlobalHandler =
        std::function<void(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)>;

    // The registry is asked for at once; its globals come with the first
    // Roundtrip. The owner destroys its proxies before this goes.
    WaylandQueue(wl_display* display, GlobalHandler onGlobal);
    ~WaylandQueue();
    WaylandQueue(const WaylandQueue&) = delete;
    WaylandQueue& operator=(const WaylandQueue&) = delete;

    wl_display* Display() const { return display; }
    wl_event_queue* Queue() const { return queue; }
    // Sends what is pending and waits until the compositor has answered it,
    // dispatching this queue meanwhile; negative when the connection failed.
    int Roundtrip();
    // Runs the listeners of events already read for this queue.
    int DispatchPending();

private:
    wl_display* display;
    wl_event_queue* queue;
    wl_display* wrapper;  // the display as a proxy on our queue
    wl_registry* registry;
    GlobalHandler onGlobal;
};

}  // namespace platform::sdl
