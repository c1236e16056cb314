// What a key makes with Shift on the user's keyboard layout. SDL names a key
// only by its unshifted character; shortcuts that need Shift on a layout
// ("=" is Shift+0 on a German one) are matched by the shifted one.
#pragma once

#include <string>

#include <SDL.h>

namespace platform::sdl {

// The Linux input code of a key that types characters (letters, digits,
// punctuation, space); 0 for other keys. X servers and Wayland compositors
// number keys as these codes + 8.
int evdev_code(SDL_Scancode scancode);

// The character the key makes with Shift in the keyboard's current group,
// from the X server's keymap through window's display; empty when the
// window is not on X11 or the key makes none. Main thread only.
std::string x11_shifted_character(SDL_Window* window, SDL_Scancode scancode);

}  // namespace platform::sdl
