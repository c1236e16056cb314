/*
 * Checks text character by character, passing ASCII bytes directly and decoding the rest; the
 * first invalid sequence fails it, empty text passes.
 */
#include "SystemClipboard.h"

#include <Utf8.h>

namespace platform::sdl {

bool is_utf8_text(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (uint8(text[i]) < 0x80) {
            i++;
            continue;
        }
        const Utf8Char c = utf8_decode(text.data() + i, text.size() - i);
        if (!c.valid) return false;
        i += size_t(c.length);
    }
    return true;
}

}  // namespace platform::sdl
