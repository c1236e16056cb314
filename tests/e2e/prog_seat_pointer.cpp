// A pointer for the seat of a headless compositor, which has no input
// devices: a virtual pointer (the compositor's virtual-pointer protocol) that
// stays until the program is killed. While it is there the seat offers
// programs a pointer, which the compositor's own seat commands then move and
// click ("swaymsg seat - cursor set X Y", "... cursor press button1").
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace {

// The protocol's two interfaces, as its description declares them: a
// manager that makes a pointer for a seat, and the pointer, of which only
// destroy (the last of its nine requests) matters here. No events.
extern const wl_interface pointerInterface;

const wl_interface* managerTypes[] = {&wl_seat_interface, &pointerInterface};
const wl_message managerRequests[] = {{"create_virtual_pointer", "?on", managerTypes}, {"destroy", "", nullptr}};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};

const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointerRequests[] = {
    {"motion", "uff", noTypes},   {"motion_absolute", "uuuuu", noTypes},
    {"button", "uuu", noTypes},   {"axis", "uuf", noTypes},
    {"frame", "", noTypes},       {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes}, {"axis_discrete", "uufi", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface pointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};

wl_seat* seat = nullptr;
wl_proxy* manager = nullptr;

const wl_registry_listener registryListener = {
    [](void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
            seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, managerInterface.name) == 0 && !manager)
            manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
    },
    [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        std::fprintf(stderr, "the compositor offers no virtual pointers\n");
        return 1;
    }
    wl_proxy* pointer = wl_proxy_marshal_constructor(manager, 0, &pointerInterface, seat, nullptr);
    if (!pointer || wl_display_roundtrip(display) < 0) return 1;
    // Serves the connection until killed; the pointer goes with it.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
