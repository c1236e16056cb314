// UTF-8 reading and writing for the platform's text handling: key presses,
// text views, font layout, the clipboard and the test driver all read
// characters by this one rule. A character is a well-formed sequence (no
// overlong forms, no surrogates, nothing past U+10FFFF); any other byte
// stands alone as a character of one byte.
#pragma once

#include <cstddef>
#include <string>

#include "SupportDefs.h"

namespace platform {

struct Utf8Char {
    uint32 code;   // the code point; for a byte that starts no valid sequence, the byte
    int32 length;  // bytes taken, 1 to 4; 0 only for empty input
    bool valid;    // a well-formed sequence (ASCII included)
};

// The character at the start of text, reading at most length bytes (a
// sequence cut short by length is not valid).
Utf8Char utf8_decode(const char* text, size_t length);

// Whether a byte continues a sequence (10xxxxxx): character boundaries never
// fall before one.
constexpr bool utf8_is_continuation(char byte) { return (uint8(byte) & 0xC0) == 0x80; }

// The UTF-8 form of a code point (no check: surrogates are encoded as given).
std::string utf8_encode(uint32 code);

}  // namespace platform
