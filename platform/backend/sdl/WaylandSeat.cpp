#include "WaylandSeat.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include <XkbKeymap.h>

namespace platform::sdl {

struct WaylandSeat::Impl {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;  // the display as a proxy on our queue
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatVersion = 0;
    wl_keyboard* keyboard = nullptr;
    XkbKeymap keymap;

    void ReleaseKeyboard();
    void Destroy();

    static const wl_registry_listener registryListener;
    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;
};

const wl_registry_listener WaylandSeat::Impl::registryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        auto* s = static_cast<Impl*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat) {
            s->seatVersion = std::min<uint32_t>(version, 5);
            s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, s->seatVersion));
            wl_seat_add_listener(s->seat, &seatListener, s);
        }
    },
    [](void*, wl_registry*, uint32_t) {},
};

// A seat may gain and lose its keyboard at any time (a keyboard plugged in,
// a virtual one from another program).
const wl_seat_listener WaylandSeat::Impl::seatListener = {
    [](void* data, wl_seat* seat, uint32_t capabilities) {
        auto* s = static_cast<Impl*>(data);
        const bool has = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        if (has && !s->keyboard) {
            s->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(s->keyboard, &keyboardListener, s);
        } else if (!has && s->keyboard) {
            s->ReleaseKeyboard();
        }
    },
    [](void*, wl_seat*, const char*) {},
};

// The keymap and its group; events may come in any order (modifiers before
// any keymap, as a newly bound keyboard can get them).
const wl_keyboard_listener WaylandSeat::Impl::keyboardListener = {
    [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            // Private: from version 7 of the seat the compositor may share
            // the same pages with every client.
            void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                const auto* text = static_cast<const char*>(mapped);
                static_cast<Impl*>(data)->keymap.SetKeymap(std::string(text, strnlen(text, size)));
                munmap(mapped, size);
            }
        }
        close(fd);
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t group) {
        static_cast<Impl*>(data)->keymap.SetGroup(group);
    },
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

void WaylandSeat::Impl::ReleaseKeyboard() {
    if (seatVersion >= 3)
        wl_keyboard_release(keyboard);
    else
        wl_keyboard_destroy(keyboard);
    keyboard = nullptr;
}

std::unique_ptr<WaylandSeat> WaylandSeat::Open(wl_display* display) {
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    Impl& s = *impl;
    s.display = display;
    s.queue = wl_display_create_queue(display);
    s.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.wrapper), s.queue);
    s.registry = wl_display_get_registry(s.wrapper);
    wl_registry_add_listener(s.registry, &Impl::registryListener, &s);
    // The globals, then the seat's capabilities (its keyboard), then the keymap.
    for (int i = 0; i < 3; i++)
        wl_display_roundtrip_queue(display, s.queue);
    if (!s.seat) {
        s.Destroy();
        return nullptr;
    }
    return std::unique_ptr<WaylandSeat>(new WaylandSeat(std::move(impl)));
}

WaylandSeat::WaylandSeat(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

WaylandSeat::~WaylandSeat() { impl->Destroy(); }

void WaylandSeat::Impl::Destroy() {
    if (keyboard) ReleaseKeyboard();
    if (seat) {
        if (seatVersion >= 5)
            wl_seat_release(seat);
        else
            wl_seat_destroy(seat);
    }
    if (registry) wl_registry_destroy(registry);
    if (wrapper) wl_proxy_wrapper_destroy(wrapper);
    // Events still queued for our proxies go with the queue.
    if (queue) wl_event_queue_destroy(queue);
    wl_display_flush(display);
}

void WaylandSeat::Dispatch() { wl_display_dispatch_queue_pending(impl->display, impl->queue); }

std::string WaylandSeat::ShiftedCharacter(int evdevCode) {
    Dispatch();
    return impl->keymap.ShiftedCharacter(evdevCode);
}

}  // namespace platform::sdl
