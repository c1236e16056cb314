/*
 * Compiles keymap text with libxkbcommon and answers each lookup from a temporary state built on
 * the stored keymap and group, so no key presses are tracked between calls. One mutex guards both
 * values.
 */
#include "XkbKeymap.h"

#include <xkbcommon/xkbcommon.h>

namespace platform {

XkbKeymap::XkbKeymap() : context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

XkbKeymap::~XkbKeymap() {
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

void XkbKeymap::SetKeymap(const std::string& text) {
    // Compiled before the lock is taken, so a lookup on another thread waits only for the swap.
    xkb_keymap* compiled = context ? xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                XKB_KEYMAP_COMPILE_NO_FLAGS)
                                   : nullptr;
    std::lock_guard guard(lock);
    xkb_keymap_unref(keymap);
    keymap = compiled;
}

void XkbKeymap::SetGroup(uint32_t value) {
    std::lock_guard guard(lock);
    group = value;
}

std::string XkbKeymap::ShiftedCharacter(int evdevCode) const {
    std::lock_guard guard(lock);
    if (!keymap || evdevCode <= 0) return {};
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    xkb_state* state = xkb_state_new(keymap);
    if (!state || shift == XKB_MOD_INVALID) {
        xkb_state_unref(state);
        return {};
    }
    // The index becomes a bit (index 0 gives mask 1), held as depressed; the group goes in as the
    // locked layout.
    xkb_state_update_mask(state, xkb_mod_mask_t(1) << shift, 0, 0, 0, 0, group);
    // XKB numbers keys as the Linux input codes + 8.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, xkb_keycode_t(evdevCode + 8));
    xkb_state_unref(state);
    return keysym_text(sym);
}

std::string keysym_text(uint32_t keysym) {
    char text[8];
    // Without the unsigned cast below, a lead byte such as 0xC3 could count as negative and be
    // dropped as a control character.
    const int n = xkb_keysym_to_utf8(xkb_keysym_t(keysym), text, sizeof text);
    // n counts the terminating zero.
    if (n <= 1 || static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F) return {};
    return std::string(text);
}

}  // namespace platform
