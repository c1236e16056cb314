/*
 * Translates single SDL values into the platform's by bit tests and switches, keeping no state
 * between calls. A key press can be asked about in two ways: special_key_byte answers for
 * navigation and editing keys, shortcut_character for keys that stand for a symbol. Both give an
 * empty answer (0 or no text) for a key outside their set, so callers must handle that.
 */
#include "SdlInput.h"

#include <InputDefs.h>

namespace platform::sdl {

uint32 be_modifiers(uint16 sdlMod) {
    uint32 m = 0;
    if (sdlMod & KMOD_SHIFT) m |= B_SHIFT_KEY;
    // Ctrl sets two bits at once, so code testing for either one sees it. The GUI key sets none
    // here, although is_shortcut_chord counts it.
    if (sdlMod & KMOD_CTRL) m |= B_COMMAND_KEY | B_CONTROL_KEY;
    if (sdlMod & KMOD_ALT) m |= B_OPTION_KEY;
    if (sdlMod & KMOD_CAPS) m |= B_CAPS_LOCK;
    if (sdlMod & KMOD_NUM) m |= B_NUM_LOCK;
    if (sdlMod & KMOD_SCROLL) m |= B_SCROLL_LOCK;
    return m;
}

uint32 be_button(uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return B_PRIMARY_MOUSE_BUTTON;
    case SDL_BUTTON_RIGHT:
        return B_SECONDARY_MOUSE_BUTTON;
    case SDL_BUTTON_MIDDLE:
        return B_TERTIARY_MOUSE_BUTTON;
    default:
        return 0;
    }
}

uint32 be_buttons(uint32 sdlState) {
    uint32 b = 0;
    if (sdlState & SDL_BUTTON_LMASK) b |= B_PRIMARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_RMASK) b |= B_SECONDARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_MMASK) b |= B_TERTIARY_MOUSE_BUTTON;
    return b;
}

// Keypad keys depend on Num Lock: SDLK_KP_4 gives B_LEFT_ARROW with it off and 0 with it on, while
// keypad Enter is B_ENTER either way.
uint8 special_key_byte(SDL_Keycode key, uint16 sdlMod) {
    switch (key) {
    case SDLK_BACKSPACE:
        return B_BACKSPACE;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return B_ENTER;
    case SDLK_TAB:
        return B_TAB;
    case SDLK_ESCAPE:
        return B_ESCAPE;
    case SDLK_LEFT:
        return B_LEFT_ARROW;
    case SDLK_RIGHT:
        return B_RIGHT_ARROW;
    case SDLK_UP:
        return B_UP_ARROW;
    case SDLK_DOWN:
        return B_DOWN_ARROW;
    case SDLK_HOME:
        return B_HOME;
    case SDLK_END:
        return B_END;
    case SDLK_PAGEUP:
        return B_PAGE_UP;
    case SDLK_PAGEDOWN:
        return B_PAGE_DOWN;
    case SDLK_DELETE:
        return B_DELETE;
    case SDLK_INSERT:
        return B_INSERT;
    default:
        break;
    }
    // The twelve share one byte, so the result alone can't tell F1 from F5.
    if (key >= SDLK_F1 && key <= SDLK_F12) return B_FUNCTION_KEY;
    if (!(sdlMod & KMOD_NUM)) {
        switch (key) {
        case SDLK_KP_4:
            return B_LEFT_ARROW;
        case SDLK_KP_6:
            return B_RIGHT_ARROW;
        case SDLK_KP_8:
            return B_UP_ARROW;
        case SDLK_KP_2:
            return B_DOWN_ARROW;
        case SDLK_KP_7:
            return B_HOME;
        case SDLK_KP_1:
            return B_END;
        case SDLK_KP_9:
            return B_PAGE_UP;
        case SDLK_KP_3:
            return B_PAGE_DOWN;
        case SDLK_KP_PERIOD:
            return B_DELETE;
        case SDLK_KP_0:
            return B_INSERT;
        default:
            break;
        }
    }
    return 0;
}

bool is_shortcut_chord(uint16 sdlMod) { return (sdlMod & (KMOD_CTRL | KMOD_GUI | KMOD_LALT)) != 0; }

std::string shortcut_character(SDL_Keycode key, SDL_Scancode scancode) {
    // The keypad goes first because its keycodes carry SDLK_SCANCODE_MASK and would be turned away
    // by the test below.
    switch (key) {
    case SDLK_KP_0:
        return "0";
    case SDLK_KP_1:
        return "1";
    case SDLK_KP_2:
        return "2";
    case SDLK_KP_3:
        return "3";
    case SDLK_KP_4:
        return "4";
    case SDLK_KP_5:
        return "5";
    case SDLK_KP_6:
        return "6";
    case SDLK_KP_7:
        return "7";
    case SDLK_KP_8:
        return "8";
    case SDLK_KP_9:
        return "9";
    case SDLK_KP_PERIOD:
        return ".";
    case SDLK_KP_PLUS:
        return "+";
    case SDLK_KP_MINUS:
        return "-";
    case SDLK_KP_MULTIPLY:
        return "*";
    case SDLK_KP_DIVIDE:
        return "/";
    case SDLK_KP_EQUALS:
        return "=";
    default:
        break;
    }
    // Printable keys have their layout's unshifted character as keycode;
    // everything else carries SDLK_SCANCODE_MASK.
    if (key & SDLK_SCANCODE_MASK) return {};
    // Backspace, Tab, Return, Escape and Delete have control characters as keycodes, without the
    // mask, so they need their own test.
    if (key < 0x20 || key == 0x7F) return {};
    // The Cyrillic letter on the Q key (U+0439) has scancode Q, 16 after A, and gives "q". A
    // non-ASCII symbol on another key, such as a German umlaut beside Enter, passes through and is
    // encoded as itself.
    if (key >= 0x80) {
        if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
            return std::string(1, char('a' + (scancode - SDL_SCANCODE_A)));
        if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
            return std::string(1, char('1' + (scancode - SDL_SCANCODE_1)));
        // SDL numbers 0 after 9, so the sum above would give ':' for it.
        if (scancode == SDL_SCANCODE_0) return "0";
    }
    if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    return utf8_encode(uint32(key));
}

}  // namespace platform::sdl
