// A keyboard for Wayland end-to-end tests whose layouts and layout switches
// are the test's: a virtual keyboard (the compositor's virtual-keyboard
// protocol, as wtype uses) with the keymap of an XKB layout list, which then
// presses what its arguments say, in order:
//
//     prog_keyboard us,de group=1 ctrl+shift+11
//
// "group=N" switches to the Nth layout (as a layout-switch key does); a key
// is a Linux input code, with the modifiers held around it. Between steps it
// waits for the compositor, and a moment after the keymap (programs take a
// new keymap before keys that follow it at once).
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The protocol's two interfaces, as its description declares them: a
// manager that makes a keyboard for a seat, and the keyboard's requests
// (keymap, key, modifiers, destroy). No events.
extern const wl_interface keyboardInterface;

const wl_interface* managerTypes[] = {&wl_seat_interface, &keyboardInterface};
const wl_message managerRequests[] = {{"create_virtual_keyboard", "on", managerTypes}};
const wl_interface managerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1, managerRequests, 0, nullptr};

const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message keyboardRequests[] = {
    {"keymap", "uhu", noTypes},
    {"key", "uuu", noTypes},
    {"modifiers", "uuuu", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface keyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, keyboardRequests, 0, nullptr};

enum { kKeymap = 0, kKey = 1, kModifiers = 2, kDestroy = 3 };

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

uint32_t now_ms() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LAYOUTS [group=N | MODS+CODE]...\n", argv[0]);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        std::fprintf(stderr, "the compositor offers no virtual keyboards\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {nullptr, nullptr, argv[1], nullptr, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        std::fprintf(stderr, "no keymap for the layouts %s\n", argv[1]);
        return 1;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) return 1;
    const uint32_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const uint32_t ctrl = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);

    auto* keyboard = wl_proxy_marshal_flags(manager, 0, &keyboardInterface, 1, 0, seat, nullptr);
    wl_proxy_marshal_flags(keyboard, kKeymap, nullptr, 1, 0, uint32_t(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1), fd,
                           uint32_t(size));
    uint32_t group = 0;
    wl_proxy_marshal_flags(keyboard, kModifiers, nullptr, 1, 0, 0u, 0u, 0u, group);
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    auto key = [&](uint32_t code, bool down) {
        wl_proxy_marshal_flags(keyboard, kKey, nullptr, 1, 0, now_ms(), code,
                               uint32_t(down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED));
    };
    auto mods = [&](uint32_t held) {
        wl_proxy_marshal_flags(keyboard, kModifiers, nullptr, 1, 0, held, 0u, 0u, group);
    };
    for (int i = 2; i < argc; i++) {
        std::string step = argv[i];
        if (step.rfind("group=", 0) == 0) {
            group = uint32_t(std::stoul(step.substr(6)));
            mods(0);
        } else {
            uint32_t held = 0;
            std::vector<uint32_t> codes;
            size_t plus;
            while ((plus = step.find('+')) != std::string::npos) {
                const std::string mod = step.substr(0, plus);
                step.erase(0, plus + 1);
                held |= mod == "ctrl" ? ctrl : mod == "shift" ? shift : 0;
                codes.push_back(mod == "ctrl" ? 29 : 42);  // the left Ctrl and Shift keys
                key(codes.back(), true);
                mods(held);
            }
            const uint32_t code = uint32_t(std::stoul(step));
            key(code, true);
            key(code, false);
            for (auto it = codes.rbegin(); it != codes.rend(); ++it)
                key(*it, false);
            mods(0);
        }
        wl_display_roundtrip(display);
    }
    wl_proxy_marshal_flags(keyboard, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display);
    free(text);
    close(fd);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
