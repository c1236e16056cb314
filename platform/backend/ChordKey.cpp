#include "ChordKey.h"

#include <InputDefs.h>
#include <Utf8.h>

namespace platform {

namespace {

// Lower case for the letters of ASCII and Latin-1, where layouts' shortcut
// letters live; other characters as they are.
uint32 lower(uint32 c) {
    if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

// Whether two one-character texts are one letter in two cases.
bool case_pair(const std::string& a, const std::string& b) {
    const Utf8Char x = utf8_decode(a.data(), a.size()), y = utf8_decode(b.data(), b.size());
    return x.length == int32(a.size()) && y.length == int32(b.size()) && lower(x.code) == lower(y.code);
}

}  // namespace

ChordKey chord_key(const std::string& unshifted, const std::string& shifted, uint32 modifiers) {
    if (!(modifiers & B_SHIFT_KEY) || shifted.empty() || shifted == unshifted || case_pair(shifted, unshifted))
        return {unshifted, modifiers};
    return {shifted, modifiers & ~uint32(B_SHIFT_KEY)};
}

}  // namespace platform
