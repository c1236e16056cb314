/*
 * Checks HEData's searches for text and for hex patterns, and its counting of matches. A search
 * looks from the start position to the end and, when asked to wrap, goes on to matches that begin
 * before the start. A hit returns 0 and the range with an exclusive end; a miss returns -1 and
 * leaves the outputs alone. Counting takes the pattern as a pointer and a length, with a limit on
 * the count.
 */
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

enum Mode { String, Hex };

TEST(HEDataSearch, FindsTheLowestMatchThenWraps) {
    // ABC lies at offsets 2 to 4, so a search from 3 begins inside it. The wrap pass must accept a
    // match that begins before the start and ends after it; stopping that pass at the start would
    // miss this one.
    const std::string straddle = "xxABCxx";
    struct Case {
        const char* name;
        std::string doc;
        Mode mode;
        std::string pattern;
        int32_t start;
        bool wrap;
        int32_t foundStart;  // -1: not found
    } cases[] = {
        {"match exactly at start", "abcabc", String, "abc", 3, false, 3},
        {"match ending at the last byte", "xxabc", String, "abc", 0, false, 2},
        {"lowest at or after start", "ab_ab_ab", String, "ab", 1, true, 3},
        {"straddling start, no wrap", straddle, String, "ABC", 3, false, -1},
        {"straddling start, wrap", straddle, String, "ABC", 3, true, 2},
        {"wrap takes the lowest before start", "abxab", String, "ab", 4, true, 0},
        {"pattern longer than the document", "abc", String, "abcd", 0, false, -1},
        {"pattern longer than the document, wrap", "abc", String, "abcd", 0, true, -1},
        {"cannot fit after start, no wrap", "abcxx", String, "abc", 3, false, -1},
        {"start at the end, wrap searches all", "xabc", String, "abc", 4, true, 1},
        {"start past the end, wrap", "xabc", String, "abc", 9, true, 1},
        {"wrap pass stops at length - n", "xxab", String, "abc", 2, true, -1},
        {"first byte above 0x7F", "caf\xC3\xA9!", String, "\xC3\xA9", 0, false, 3},
        {"case-sensitive", "ABC", String, "abc", 0, true, -1},
        {"first byte everywhere, rest nowhere", "aaaaaa", String, "ab", 0, true, -1},
        {"all but the last byte match", "abcdxabce", String, "abce", 0, false, 5},
        {"one-byte pattern", "\x01\x02\x03", String, "\x03", 0, false, 2},
        {"empty pattern", std::string("a\0b", 3), String, "", 0, true, -1},
        {"hex digits", "xAB", Hex, "4142", 0, false, 1},
        {"hex with spaces", "xAB", Hex, "41 42", 0, false, 1},
        {"hex digit by digit", "xAB", Hex, "4 1 4 2", 0, false, 1},
        {"hex odd count", "\x41\x04\x14", Hex, "414", 0, false, 1},
        {"hex lower case", "iJk", Hex, "4a", 0, false, 1},
        {"hex straddling wrap", straddle, Hex, "414243", 3, true, 2},
        {"hex without digits", "abc", Hex, "xyz", 0, true, -1},
        {"hex empty", "abc", Hex, "", 0, true, -1},
        {"zero bytes are plain bytes", std::string("\x00\x01\x00\x02", 4), Hex, "0002", 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = MakeDocument(c.doc);
        // -7 is neither an offset nor the status of a miss, so an unwanted write shows.
        int32_t foundStart = -7, foundEnd = -7;
        int32_t status = c.mode == String
                             ? doc->FindString(c.start, c.pattern.c_str(), c.wrap, &foundStart, &foundEnd)
                             : doc->FindHexString(c.start, c.pattern.c_str(), c.wrap, &foundStart, &foundEnd);
        if (c.foundStart < 0) {
            EXPECT_EQ(status, -1);
            EXPECT_EQ(foundStart, -7);  // a miss writes nothing
            EXPECT_EQ(foundEnd, -7);
        } else {
            // The found range is measured in document bytes, not pattern characters: "41 42" has
            // five characters but matches two bytes, so a match at 1 ends at 3.
            int32_t n = c.mode == String ? int32_t(c.pattern.size()) : 0;
            if (c.mode == Hex) {
                Bytes bytes(c.pattern.size());
                HEData::HexStringToBin(bytes.data(), c.pattern.c_str(), &n);
            }
            EXPECT_EQ(status, 0);
            EXPECT_EQ(foundStart, c.foundStart);
            EXPECT_EQ(foundEnd, c.foundStart + n);
        }
        EXPECT_EQ(DocumentBytes(*doc), Bytes(c.doc.begin(), c.doc.end()));
    }
}

TEST(HEDataSearch, BytesLeftAfterTheEndAreNeverMatched) {
    // Deleting the tail leaves its old bytes in the spare space.
    auto doc = MakeDocument(std::string("xxabc"));
    // The length is now 4, and the old 'c' would complete "abc" just past it. The calls below try
    // the first pass, the wrap pass and the hex search against that byte.
    doc->Delete(4, 1);
    int32_t foundStart = -7, foundEnd = -7;
    EXPECT_EQ(doc->FindString(0, "abc", false, &foundStart, &foundEnd), -1);
    EXPECT_EQ(doc->FindString(4, "abc", true, &foundStart, &foundEnd), -1);
    EXPECT_EQ(doc->FindHexString(4, "616263", true, &foundStart, &foundEnd), -1);
    EXPECT_EQ(foundStart, -7);
}

TEST(HEDataSearch, LongHexPattern) {
    // Longer than any pattern typed by hand: decoded outside the fast path.
    Bytes doc(5000, 0x11);
    for (int i = 0; i < 1000; i++)
        doc[3000 + i] = static_cast<unsigned char>(i);
    std::string pattern;
    for (int i = 0; i < 1000; i++) {
        // Digits come from the low byte of i, matching the cast above: i = 300 is 0x2C there and
        // adds "2C".
        pattern += "0123456789ABCDEF"[(i & 0xFF) >> 4];
        pattern += "0123456789ABCDEF"[i & 0x0F];
    }
    auto d = MakeDocument(doc);
    int32_t foundStart = 0, foundEnd = 0;
    // The start lies inside the match at 3000 to 3999, so the wrap pass has to find it. The 0x11
    // bytes around it rule out a second match.
    ASSERT_EQ(d->FindHexString(3500, pattern.c_str(), true, &foundStart, &foundEnd), 0);
    EXPECT_EQ(foundStart, 3000);
    EXPECT_EQ(foundEnd, 4000);
}

}  // namespace

// Counting follows the search's own succession of matches: none overlap,
// and the count stops at its limit.
TEST(HEDataSearch, CountBytesCountsTheMatchesOneAfterTheOther) {
    struct Row {
        std::string text, pattern;
        int64_t limit, count;
    };
    // "aa" in "aaaaa" matches at 0 and 2; the next search starts at 4, where one byte is left, so
    // the count is 2. An empty pattern and a limit of 0 both give 0.
    const Row rows[] = {
        {"abcabcab", "abc", 100, 2}, {"aaaaa", "aa", 100, 2},  // not 4: the next search starts after a match
        {"aaaaa", "a", 100, 5},      {"aaaaa", "a", 3, 3},     // stops at the limit
        {"xaxaxa", "a", 100, 3},     {"ab", "abc", 100, 0},   {"abc", "", 100, 0}, {"abcabc", "abc", 0, 0},
    };
    for (const Row& row : rows) {
        auto doc = MakeDocument(row.text);
        auto pattern = reinterpret_cast<const unsigned char*>(row.pattern.data());
        EXPECT_EQ(doc->CountBytes(pattern, int32_t(row.pattern.size()), row.limit), row.count)
            << row.text << " / " << row.pattern << " limit " << row.limit;
    }
}

// One-byte patterns are counted eight bytes at a time: every byte value,
// lanes filled past 255 words, and a tail that is no whole word.
TEST(HEDataSearch, CountBytesOfOneByteSeesEveryValue) {
    // 5003 bytes are 625 words of eight and a tail of three.
    Bytes bytes(5003);
    // 7 has no common factor with 256, so i * 7 % 256 runs through the 256 values before
    // repeating. Its zeros are replaced by 0x80, so byte 0 must be counted 0 times and 0x80 more
    // often than its neighbours.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<unsigned char>(i * 7 % 256 == 0 ? 0x80 : i * 7 % 256);
    // Puts a match in the last byte of the tail.
    bytes.back() = 0x80;
    auto doc = MakeDocument(bytes);
    for (int b = 0; b < 256; b++) {
        unsigned char pattern = static_cast<unsigned char>(b);
        int64_t expected = std::count(bytes.begin(), bytes.end(), pattern);
        // This limit is far above the document's length, so it cannot cut the count short.
        EXPECT_EQ(doc->CountBytes(&pattern, 1, INT64_MAX), expected) << "byte " << b;
    }
}
