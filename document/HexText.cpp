#include "HexText.h"

#include <cstring>

namespace HexText {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

constexpr int8_t ValueOf(unsigned char c) {
    if (c >= '0' && c <= '9') return int8_t(c - '0');
    if (c >= 'A' && c <= 'F') return int8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return int8_t(c - 'a' + 10);
    return -1;
}

struct DigitTable {
    int8_t value[256];
    constexpr DigitTable() : value() {
        for (int c = 0; c < 256; c++)
            value[c] = ValueOf(static_cast<unsigned char>(c));
    }
};
constexpr DigitTable kDigitTable;

// Each byte's two digits, so that the text is written a byte at a time
// rather than a nibble.
struct PairTable {
    char pair[256][2];
    constexpr PairTable() : pair() {
        for (int b = 0; b < 256; b++) {
            pair[b][0] = kDigits[b >> 4];
            pair[b][1] = kDigits[b & 0x0F];
        }
    }
};
constexpr PairTable kPairTable;

}  // namespace

int DigitValue(unsigned char c) { return kDigitTable.value[c]; }

unsigned char* Format(unsigned char* out, const unsigned char* p, int64_t count, int64_t pos, int32_t group) {
    if (group <= 0) group = 1;
    const unsigned char* end = p + count;
    // The partial group the range may start with, then whole groups, then
    // the partial group it may end with; copying a selection of hundreds of
    // megabytes runs at the speed of writing its text.
    auto put = [&out](unsigned char b) {
        memcpy(out, kPairTable.pair[b], 2);
        out += 2;
    };
    int64_t head = (group - pos % group) % group;
    if (head > 0) {
        for (; head > 0 && p < end; head--)
            put(*p++);
        if (head == 0) *out++ = ' ';
    }
    if (group == 2) {
        for (; end - p >= 2; p += 2) {
            put(p[0]);
            put(p[1]);
            *out++ = ' ';
        }
    } else {
        for (; end - p >= group; p += group) {
            for (int32_t k = 0; k < group; k++)
                put(p[k]);
            *out++ = ' ';
        }
    }
    while (p < end)
        put(*p++);
    return out;
}

int64_t FormattedSize(int64_t pos, int64_t count, int32_t group) {
    if (group <= 0) group = 1;
    // Spaces follow the positions p with p % group == group - 1.
    int64_t closed = (pos + count) / group - pos / group;
    return 2 * count + closed;
}

size_t Decode(unsigned char* out, const char* text, size_t size) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + size;
    unsigned char* start = out;
    int high = -1;
    for (; p < end; p++) {
        int v = kDigitTable.value[*p];
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            *out++ = static_cast<unsigned char>(high << 4 | v);
            high = -1;
        }
    }
    size_t count = size_t(out - start);
    if (high >= 0) {
        // An odd number of digits: they pair from a leading 0, so every byte
        // read takes its high digit from the one before.
        unsigned carry = 0;
        for (size_t k = 0; k < count; k++) {
            unsigned b = start[k];
            start[k] = static_cast<unsigned char>(carry << 4 | b >> 4);
            carry = b & 0x0F;
        }
        start[count++] = static_cast<unsigned char>(carry << 4 | unsigned(high));
    }
    return count;
}

// Eight bytes at a time: a byte of x = word ^ (b in every byte) is zero
// exactly where the word holds b, and each zero byte of x leaves its top bit
// set in ~((x & 7F..) + 7F.. | x | 7F..). The bits are summed per byte lane
// and the lanes added up every 255 words, before a lane can overflow.
int64_t CountByte(const unsigned char* p, int64_t n, unsigned char b) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kEvenLanes = 0x00FF00FF00FF00FFull;
    const uint64_t spread = kOnes * b;
    int64_t count = 0;
    int64_t i = 0;
    while (i + 8 <= n) {
        uint64_t lanes = 0;
        for (int k = 0; k < 255 && i + 8 <= n; k++, i += 8) {
            uint64_t word;
            memcpy(&word, p + i, 8);
            uint64_t x = word ^ spread;
            lanes += (~(((x & kLow7) + kLow7) | x | kLow7) >> 7) & kOnes;
        }
        uint64_t pairs = (lanes & kEvenLanes) + ((lanes >> 8) & kEvenLanes);
        count += int64_t((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; i < n; i++)
        count += p[i] == b;
    return count;
}

unsigned char* CharacterForm(unsigned char* out, const unsigned char* p, int64_t count, int64_t available) {
    for (int64_t i = 0; i < count; i++) {
        unsigned char b = p[i];
        *out++ = b < 0x20 ? '.' : b;
        int32_t follow = (b >= 0xC0 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : 0;
        if (follow > 0 && i + follow < available) {
            for (int32_t k = 1; k <= follow; k++)
                *out++ = p[i + k];
            i += follow;
        }
    }
    return out;
}

}  // namespace HexText
