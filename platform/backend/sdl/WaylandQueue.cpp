/*
 * Creates an event queue beside the display's default one and passes each global announced there
 * to the owner's handler, which runs inside Roundtrip or DispatchPending.
 */
#include "WaylandQueue.h"

#include <wayland-client.h>

namespace platform::sdl {

namespace {

const wl_registry_listener registryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        auto* handler = static_cast<WaylandQueue::GlobalHandler*>(data);
        if (*handler) (*handler)(registry, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

WaylandQueue::WaylandQueue(wl_display* newDisplay, GlobalHandler handler)
    : display(newDisplay), onGlobal(std::move(handler)) {
    queue = wl_display_create_queue(display);
    // With the queue set on a wrapper, the registry is born on our queue; assigning it afterwards
    // could let its first events land on the default one.
    wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    registry = wl_display_get_registry(wrapper);
    // The listener keeps the address of onGlobal, so this object must stay in place.
    wl_registry_add_listener(registry, &registryListener, &onGlobal);
}

WaylandQueue::~WaylandQueue() {
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    // Events still queued for our proxies go with the queue.
    wl_event_queue_destroy(queue);
    wl_display_flush(display);
}

int WaylandQueue::Roundtrip() { return wl_display_roundtrip_queue(display, queue); }

int WaylandQueue::DispatchPending() { return wl_display_dispatch_queue_pending(display, queue); }

}  // namespace platform::sdl
