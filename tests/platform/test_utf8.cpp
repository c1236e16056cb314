// The one UTF-8 rule of the platform: what is a character and what stands
// alone as a byte.
#include <gtest/gtest.h>

#include <string>

#include <Utf8.h>

using platform::utf8_decode;
using platform::utf8_encode;

// A rejected sequence yields its first byte as the code with length 1, so a caller moves on by one
// byte and loses nothing after it: E2 28 A1 gives E2 alone and leaves 28 to be read as "(".
TEST(Utf8, DecodesWellFormedSequencesAndRejectsTheRest) {
    struct Row {
        const char* name;
        std::string bytes;
        uint32 code;
        int32 length;
        bool valid;
    };
    // For example C3 A9 decodes as (0x03 << 6) | 0x29 = 0xE9.
    const Row rows[] = {
        {"ascii", "A", 'A', 1, true},
        {"two bytes", "\xC3\xA9", 0xE9, 2, true},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"reads only the first character", "\xC3\xA9Z", 0xE9, 2, true},
        {"lone continuation byte", "\x80", 0x80, 1, false},
        {"C0 lead is always overlong", "\xC0\x80", 0xC0, 1, false},
        {"overlong three bytes", "\xE0\x80\xAF", 0xE0, 1, false},
        {"smallest overlong three bytes", "\xE0\x80\x80", 0xE0, 1, false},
        {"largest overlong three bytes", "\xE0\x9F\xBF", 0xE0, 1, false},
        {"smallest three bytes", "\xE0\xA0\x80", 0x800, 3, true},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0xF0, 1, false},
        {"surrogate", "\xED\xA0\x80", 0xED, 1, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0xF4, 1, false},
        {"F5 lead", "\xF5\x80\x80\x80", 0xF5, 1, false},
        {"missing continuation", "\xE2\x28\xA1", 0xE2, 1, false},
        {"cut short", "\xE2\x82", 0xE2, 1, false},
    };
    for (const Row& row : rows) {
        platform::Utf8Char c = utf8_decode(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(c.code, row.code) << row.name;
        EXPECT_EQ(c.length, row.length) << row.name;
        EXPECT_EQ(c.valid, row.valid) << row.name;
    }
    // The bytes form a whole character, but only two of the three are offered; the decoder must
    // stop at the given size.
    EXPECT_EQ(utf8_decode("\xE2\x82\xAC", 2).length, 1) << "a length that cuts the sequence";
    // Empty input is the one case of length 0, so a loop that advances by the length has to test
    // for the end itself.
    EXPECT_EQ(utf8_decode("", 0).length, 0);
}

TEST(Utf8, EncodingRoundTripsAtEveryLengthBoundary) {
    // Both sides of each change in length: one byte up to 0x7F, two up to 0x7FF, three up to
    // 0xFFFF, then four.
    for (uint32 code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string bytes = utf8_encode(code);
        platform::Utf8Char c = utf8_decode(bytes.data(), bytes.size());
        EXPECT_TRUE(c.valid) << std::hex << code;
        EXPECT_EQ(c.code, code) << std::hex << code;
        EXPECT_EQ(size_t(c.length), bytes.size()) << std::hex << code;
    }
}
