/*
 * Finds a key's shifted character by going from SDL's scancode to the Linux code, from there to
 * the X keycode, and then asking the X server's keymap. A key missing from the first step, or a
 * window not on X11, ends the search with an empty string.
 */
#include "SdlKeymap.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>

#include <XkbKeymap.h>

namespace platform::sdl {

int evdev_code(SDL_Scancode scancode) {
    // SDL's scancodes are the USB usage codes: A..Z, then 1..9 and 0.
    static constexpr int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return letters[scancode - SDL_SCANCODE_A];
    // 0 follows 9 in both numberings, so one range serves: 1 gives 2, 9 gives 10 and 0 gives 11.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return 2 + (scancode - SDL_SCANCODE_1);
    switch (scancode) {
    case SDL_SCANCODE_SPACE:
        return 57;
    case SDL_SCANCODE_MINUS:
        return 12;
    case SDL_SCANCODE_EQUALS:
        return 13;
    case SDL_SCANCODE_LEFTBRACKET:
        return 26;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 27;
    case SDL_SCANCODE_BACKSLASH:
        return 43;
    case SDL_SCANCODE_SEMICOLON:
        return 39;
    case SDL_SCANCODE_APOSTROPHE:
        return 40;
    case SDL_SCANCODE_GRAVE:
        return 41;
    case SDL_SCANCODE_COMMA:
        return 51;
    case SDL_SCANCODE_PERIOD:
        return 52;
    case SDL_SCANCODE_SLASH:
        return 53;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return 86;
    default:
        return 0;
    }
}

std::string x11_shifted_character(SDL_Window* window, SDL_Scancode scancode) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const int code = evdev_code(scancode);
    SDL_SysWMinfo info;
    // SDL checks this version before filling info, so it must be set first. The x11 member may be
    // read only once the subsystem is known to be X11.
    SDL_VERSION(&info.version);
    if (code == 0 || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = info.info.x11.display;
    XkbStateRec state;
    // The group is read on each call, so a layout switch takes effect at once. Group and level
    // count from 0 in the lookup, hence 1 for level 2; the 0 key is looked up as keycode 11 + 8 =
    // 19.
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return {};
    // Level 2 of a key's type is the shifted one for every type that
    // carries characters.
    return keysym_text(XkbKeycodeToKeysym(display, KeyCode(code + 8), state.group, 1));
#else
    (void)window;
    (void)scancode;
    return {};
#endif
}

}  // namespace platform::sdl
