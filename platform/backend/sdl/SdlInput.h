// Translation of SDL's keyboard and mouse vocabulary into the platform's:
// modifier bits, button bits and the key bytes a KeyDown carries.
#pragma once

#include <cstring>
#include <string>

#include <SDL.h>

#include <SupportDefs.h>
#include <Utf8.h>

namespace platform::sdl {

// Ctrl is the shortcut key here: B_COMMAND_KEY | B_CONTROL_KEY; Shift ->
// B_SHIFT_KEY; Alt -> B_OPTION_KEY; lock keys as themselves.
uint32 be_modifiers(uint16 sdlMod);

// SDL's button state mask (SDL_BUTTON_LMASK ...) as B_PRIMARY_MOUSE_BUTTON ...
uint32 be_buttons(uint32 sdlState);
uint32 be_button(uint8 sdlButton);

// The key byte of a navigation or editing key (B_LEFT_ARROW, B_BACKSPACE,
// Enter, function keys as B_FUNCTION_KEY ...), or 0 when the key is not one.
// Keypad keys count as navigation only while Num Lock is off.
uint8 special_key_byte(SDL_Keycode key, uint16 sdlMod);

// True when the held modifiers make a key press a shortcut rather than
// typing: Ctrl, the GUI key, or the left Alt. The right Alt is AltGr on many
// layouts and types characters, so it does not count.
bool is_shortcut_chord(uint16 sdlMod);

// The character a printable key stands for in a shortcut: the unshifted
// symbol of the layout (lower-case letter, '=', a keypad digit as a digit),
// UTF-8 encoded; empty when the key has none (modifier keys, F keys ...).
// On layouts without Latin letters (Cyrillic, Greek) the letter and digit
// keys fall back to the letter or digit of their position, so that Ctrl+Q
// quits there too.
std::string shortcut_character(SDL_Keycode key, SDL_Scancode scancode);

// Calls f once for each UTF-8 character of text (an invalid byte counts as
// one character), so several characters in one text event become one key
// press each.
template <typename F>
void for_each_character(const char* text, F&& f) {
    const size_t length = std::strlen(text);
    for (size_t at = 0; at < length;) {
        const size_t n = size_t(utf8_decode(text + at, length - at).length);
        f(std::string(text + at, n));
        at += n;
    }
}

}  // namespace platform::sdl
