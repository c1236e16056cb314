// How a Command chord names its shortcut on any keyboard layout. Shortcuts
// are characters ('=', 's'), and layouts put characters on different levels:
// "=" is Shift+0 on a German keyboard, the digits need Shift on a French
// one. A chord is named by the character the key makes with the modifiers
// held, and Shift counts as a modifier of the shortcut only where it did not
// go into making that character; a letter's case does not count as making
// one, so Ctrl+Shift+S stays Shift+S.
#pragma once

#include <string>

#include <SupportDefs.h>

namespace platform {

struct ChordKey {
    std::string bytes;  // UTF-8: the character the shortcut is looked up by
    uint32 modifiers;   // the event's modifiers, B_SHIFT_KEY taken out where the character used it
};

// unshifted: the key's character on the layout without modifiers; shifted:
// what it makes with Shift (empty when unknown). modifiers as the key event
// reports them.
ChordKey chord_key(const std::string& unshifted, const std::string& shifted, uint32 modifiers);

}  // namespace platform
