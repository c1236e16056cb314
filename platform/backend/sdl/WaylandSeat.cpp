/*
 * Follows the first seat announced on a private queue and keeps what its devices report: the
 * keymap and its group, the serial of the newest press, and the surface with the keyboard focus.
 * Listeners write these into the shared Impl while the queue is dispatched, and the methods that
 * use them dispatch pending events first. Activate joins serial and focus into a request for an
 * activation token, waits for the answer and spends it on the target surface.
 */
#include "WaylandSeat.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include <XkbKeymap.h>

#include "WaylandQueue.h"

#include "xdg-activation-v1-client-protocol.h"

namespace platform::sdl {

struct WaylandSeat::Impl {
    std::unique_ptr<WaylandQueue> queue;
    wl_seat* seat = nullptr;
    // The version actually bound, which decides whether the release requests exist.
    uint32_t seatVersion = 0;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xdg_activation_v1* activation = nullptr;
    XkbKeymap keymap;
    uint32_t inputSerial = 0;       // of the newest key or button press; 0 for none yet
    wl_surface* focused = nullptr;  // the surface with the keyboard focus, one of SDL's
    std::string token;              // the compositor's answer to a token request
    bool tokenDone = false;

    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void ReleaseKeyboard();
    void ReleasePointer();
    void Destroy();

    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;
    static const wl_pointer_listener pointerListener;
    static const xdg_activation_token_v1_listener tokenListener;
};

void WaylandSeat::Impl::Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        // Capped at 5, the newest version whose pointer events the listener below fills in: an
        // offer of 8 binds 5, an offer of 2 binds 2.
        seatVersion = std::min<uint32_t>(version, 5);
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, seatVersion));
        wl_seat_add_listener(seat, &seatListener, this);
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !activation) {
        activation = static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}

// A seat may gain and lose its keyboard at any time (a keyboard plugged in,
// a virtual one from another program).
const wl_seat_listener WaylandSeat::Impl::seatListener = {
    [](void* data, wl_seat* seat, uint32_t capabilities) {
        auto* s = static_cast<Impl*>(data);
        // The event carries the full set of capabilities, not a change, so it is compared with the
        // proxies held; a repeat of the same set does nothing.
        const bool has = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        if (has && !s->keyboard) {
            s->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(s->keyboard, &keyboardListener, s);
        } else if (!has && s->keyboard) {
            s->ReleaseKeyboard();
        }
        const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (hasPointer && !s->pointer) {
            s->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(s->pointer, &pointerListener, s);
        } else if (!hasPointer && s->pointer) {
            s->ReleasePointer();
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
                // The text ends at its first null byte or, lacking one, at the end of the mapping.
                // It is copied into a string because the pages are unmapped right after.
                static_cast<Impl*>(data)->keymap.SetKeymap(std::string(text, strnlen(text, size)));
                munmap(mapped, size);
            }
        }
        // The descriptor is ours with every keymap event, also when the format is unknown or the
        // mapping failed; leaving it open would leak one each time.
        close(fd);
    },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
        static_cast<Impl*>(data)->focused = surface;
    },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
        auto* s = static_cast<Impl*>(data);
        // Cleared only if it still names the surface left, so a leave for another surface cannot
        // wipe the current focus.
        if (s->focused == surface) s->focused = nullptr;
    },
    [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
        // Releases are passed over: the serial kept is that of a press, from the keyboard or the
        // pointer, whichever was dispatched last.
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<Impl*>(data)->inputSerial = serial;
    },
    [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t group) {
        // Of the modifier state only the layout group is kept; the masks are dropped.
        static_cast<Impl*>(data)->keymap.SetGroup(group);
    },
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

// Only for the serials of button presses. Filled field by field: the
// listener grows with the library's version, and a seat of version 5 sends
// none of the later events.
const wl_pointer_listener WaylandSeat::Impl::pointerListener = [] {
    // Zeroed first, so fields not set here are null. libwayland aborts on an event whose handler
    // is null, hence the empty handlers for events a version 5 seat can send.
    wl_pointer_listener l{};
    l.enter = [](void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {};
    l.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {};
    l.motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {};
    l.button = [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
        if (state == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<Impl*>(data)->inputSerial = serial;
    };
    l.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
    l.frame = [](void*, wl_pointer*) {};
    l.axis_source = [](void*, wl_pointer*, uint32_t) {};
    l.axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {};
    l.axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {};
    return l;
}();

const xdg_activation_token_v1_listener WaylandSeat::Impl::tokenListener = {
    [](void* data, xdg_activation_token_v1*, const char* token) {
        auto* s = static_cast<Impl*>(data);
        // Copied, as the argument is valid only during the callback. The separate flag marks the
        // answer as received whatever the string holds.
        s->token = token;
        s->tokenDone = true;
    },
};

void WaylandSeat::Impl::ReleasePointer() {
    // The release request exists from version 3 and tells the compositor; sending it to an older
    // object would be a protocol error, so there only the client's proxy is destroyed.
    if (seatVersion >= 3)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
    pointer = nullptr;
}

void WaylandSeat::Impl::ReleaseKeyboard() {
    if (seatVersion >= 3)
        wl_keyboard_release(keyboard);
    else
        wl_keyboard_destroy(keyboard);
    // Null again, so that the next capabilities event with a keyboard makes a new one.
    keyboard = nullptr;
}

std::unique_ptr<WaylandSeat> WaylandSeat::Open(wl_display* display) {
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    Impl& s = *impl;
    s.queue = std::make_unique<WaylandQueue>(
        display, [&s](wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            s.Global(registry, name, interface, version);
        });
    // The globals, then the seat's capabilities (its keyboard), then the keymap.
    for (int i = 0; i < 3; i++)
        s.queue->Roundtrip();
    // Only the seat is required. A missing keyboard or pointer may still appear later, and without
    // xdg_activation_v1 just Activate fails.
    if (!s.seat) {
        s.Destroy();
        return nullptr;
    }
    return std::unique_ptr<WaylandSeat>(new WaylandSeat(std::move(impl)));
}

WaylandSeat::WaylandSeat(std::unique_ptr<Impl> state) : impl(std::move(state)) {}

WaylandSeat::~WaylandSeat() { impl->Destroy(); }

// Devices go before the seat they came from, and the queue last, since all these proxies are on
// it. Also used by Open when no seat was found, hence the null checks.
void WaylandSeat::Impl::Destroy() {
    if (keyboard) ReleaseKeyboard();
    if (pointer) ReleasePointer();
    if (activation) xdg_activation_v1_destroy(activation);
    if (seat) {
        if (seatVersion >= 5)
            wl_seat_release(seat);
        else
            wl_seat_destroy(seat);
    }
    queue.reset();
}

// Runs only events already read from the connection and does not wait for more, so it is cheap
// enough to precede each query.
void WaylandSeat::Dispatch() { impl->queue->DispatchPending(); }

std::string WaylandSeat::ShiftedCharacter(int evdevCode) {
    Dispatch();
    return impl->keymap.ShiftedCharacter(evdevCode);
}

wl_seat* WaylandSeat::Seat() const { return impl->seat; }

// Stays 0 until the first press has been dispatched.
uint32_t WaylandSeat::InputSerial() {
    Dispatch();
    return impl->inputSerial;
}

// Dispatching first applies a focus change still queued, so that the comparison sees the newest
// focus. Afterwards Activate cannot hand the dying surface to the compositor.
void WaylandSeat::Forget(wl_surface* surface) {
    Dispatch();
    if (impl->focused == surface) impl->focused = nullptr;
}

// True means that a token came and the activation was sent, not that the compositor granted it.
// Blocks for up to three round trips.
bool WaylandSeat::Activate(wl_surface* surface) {
    Impl& s = *impl;
    if (!s.activation || !surface) return false;
    Dispatch();
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(s.activation);
    // The answer fields are shared by all requests: a tokenDone left from an earlier call would
    // end the wait at once with a stale token.
    s.token.clear();
    s.tokenDone = false;
    xdg_activation_token_v1_add_listener(request, &Impl::tokenListener, &s);
    // Serial and surface are optional evidence of user input for the compositor to judge; they
    // must be set before the commit.
    if (s.inputSerial != 0) xdg_activation_token_v1_set_serial(request, s.inputSerial, s.seat);
    if (s.focused) xdg_activation_token_v1_set_surface(request, s.focused);
    xdg_activation_token_v1_commit(request);
    // The answer comes with the reply to the commit; a compositor that
    // withholds it, or a failed connection, ends the wait.
    for (int round = 0; round < 3 && !s.tokenDone; round++) {
        if (s.queue->Roundtrip() < 0) break;
    }
    // Destroyed whether or not the answer came; libwayland discards events for a destroyed proxy,
    // so a late token cannot reach the listener.
    xdg_activation_token_v1_destroy(request);
    if (!s.tokenDone) return false;
    xdg_activation_v1_activate(s.activation, s.token.c_str(), surface);
    wl_display_flush(s.queue->Display());
    return true;
}

}  // namespace platform::sdl
