// Workaround, January 2027, for SDL before 2.30.1 (SDL PR 9023, "Avoid SEGV
// if a modifier notification comes before the keymap"; Debian 12 ships
// 2.26.5): SDL's Wayland keyboard hands libxkbcommon a null state and keymap
// when the compositor sends a keyboard's modifiers before its keymap, which
// happens when the seat's first keyboard arrives while the program runs and
// when sway 1.7 gives a newly bound keyboard no keymap at all. libxkbcommon
// does not check for null, so the process died there. On the same path a key
// from a virtual keyboard (wtype, an on-screen keyboard) that comes before
// the keyboard's first modifiers has SDL ask for the keysyms of layout
// XKB_LAYOUT_INVALID, which libxkbcommon reads past its arrays for.
//
// These definitions stand in for libxkbcommon's functions that SDL calls on
// those paths: the program's own symbols come first in the dynamic lookup,
// and SDL links libxkbcommon directly. A null state or keymap does nothing,
// as the fixed SDL does; a layout the key does not have is taken as the
// first, where a keyboard starts; everything else goes on to the library.
// Delete this file once the SDL we build on has the fixes.
#include <dlfcn.h>

#include <xkbcommon/xkbcommon.h>

namespace {

template <typename F>
F next_definition(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

xkb_state_component xkb_state_update_mask(xkb_state* state, xkb_mod_mask_t depressedMods, xkb_mod_mask_t latchedMods,
                                          xkb_mod_mask_t lockedMods, xkb_layout_index_t depressedLayout,
                                          xkb_layout_index_t latchedLayout, xkb_layout_index_t lockedLayout) {
    using Real = decltype(&xkb_state_update_mask);
    static const Real real = next_definition<Real>("xkb_state_update_mask");
    if (!state || !real) return xkb_state_component(0);
    return real(state, depressedMods, latchedMods, lockedMods, depressedLayout, latchedLayout, lockedLayout);
}

void xkb_keymap_key_for_each(xkb_keymap* keymap, xkb_keymap_key_iter_t iter, void* data) {
    using Real = decltype(&xkb_keymap_key_for_each);
    static const Real real = next_definition<Real>("xkb_keymap_key_for_each");
    if (!keymap || !real) return;
    real(keymap, iter, data);
}

int xkb_keymap_key_get_syms_by_level(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout,
                                     xkb_level_index_t level, const xkb_keysym_t** syms) {
    using Real = decltype(&xkb_keymap_key_get_syms_by_level);
    static const Real real = next_definition<Real>("xkb_keymap_key_get_syms_by_level");
    *syms = nullptr;
    if (!keymap || !real) return 0;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    if (layouts == 0) return 0;
    if (layout >= layouts) layout = 0;
    return real(keymap, key, layout, level, syms);
}

}  // extern "C"
