// A keyboard's keymap as a Wayland compositor sends it (XKB's text form),
// with the layout group in force, for asking what a key makes with Shift.
// Locks itself, so that it may be filled and asked on different threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace platform {

class XkbKeymap {
public:
    XkbKeymap();
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    // A keymap that does not compile leaves none: lookups are then empty.
    void SetKeymap(const std::string& text);
    void SetGroup(uint32_t group);

    // The character the key (a Linux input code) makes with Shift alone in
    // the current group, UTF-8; empty when it makes none or nothing is known.
    std::string ShiftedCharacter(int evdevCode) const;

private:
    mutable std::mutex lock;
    xkb_context* context;
    xkb_keymap* keymap = nullptr;
    uint32_t group = 0;
};

// UTF-8 for an XKB (or X) keysym; empty for keysyms that are no character
// and for control characters.
std::string keysym_text(uint32_t keysym);

}  // namespace platform
