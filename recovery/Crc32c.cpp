/*
 * Computes CRC-32C checksums, eight bytes a step through lookup tables and the remainder bytewise.
 * The tables are built on first use and shared by later calls. Extend inverts the value on entry
 * and exit, so a result can be passed back in to continue over further bytes.
 */
#include "Crc32c.h"

#include <array>
#include <bit>
#include <cstring>

// The eight-byte step reads words as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

Tables MakeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; i++)
        for (int k = 1; k < 8; k++)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

const Tables& TablesOnce() {
    static const Tables tables = MakeTables();
    return tables;
}

}  // namespace

uint32_t Crc32c::Extend(uint32_t crc, const void* bytes, size_t size) {
    const Tables& t = TablesOnce();
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t c = ~crc;
    while (size >= 8) {
        uint32_t lo, hi;
        memcpy(&lo, p, 4);
        memcpy(&hi, p + 4, 4);
        // Only the first four bytes meet the running value. The first byte has seven after it in
        // the step, hence t[7]; the last uses t[0].
        lo ^= c;
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
            t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size-- > 0)
        c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
    return ~c;
}
