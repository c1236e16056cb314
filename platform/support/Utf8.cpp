/*
 * Converts between bytes and code points. Decoding picks the length from the lead byte, gathers
 * the payload bits, then rejects values that the length alone cannot rule out.
 */
#include "Utf8.h"

namespace platform {

Utf8Char utf8_decode(const char* text, size_t length) {
    if (length == 0) return Utf8Char{0, 0, false};
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const uint32 lead = p[0];
    // The answer for ASCII and for every malformed sequence: one byte is taken, so a caller can
    // resume at the next one.
    const Utf8Char lone{lead, 1, lead < 0x80};
    if (lead < 0x80) return lone;
    int32 need;
    uint32 code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        code = lead & 0x07;
    } else {
        return lone;  // a continuation byte, C0/C1 (always overlong) or F5-FF
    }
    if (length < size_t(need)) return lone;
    for (int32 i = 1; i < need; ++i) {
        if (!utf8_is_continuation(char(p[i]))) return lone;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Two-byte forms need no check here, as a lead of C2 or more already gives at least 0x80.
    const bool overlong = (need == 3 && code < 0x800) || (need == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The upper limit matters for lead F4, which can still reach past 0x10FFFF.
    if (overlong || surrogate || code > 0x10FFFF) return lone;
    return Utf8Char{code, need, true};
}

std::string utf8_encode(uint32 code) {
    std::string out;
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
    return out;
}

}  // namespace platform
