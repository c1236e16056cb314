/*
 * Tests HEData's conversions between document bytes and text: bytes out as grouped hex, hex text
 * back in as bytes, the one-digit helpers, and the character form of a range. Most tests walk a
 * table of cases, building a fresh document for each so that no case sees another's edits. Output
 * buffers start filled with 0xEE, so a byte or terminator that was not written shows up as a
 * mismatch. Text is read both through the static converters and through InsertHexString, which
 * must agree.
 */
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

std::string HexString(const HEData& doc, int32_t pos, int32_t count) {
    // Room for the widest form, two digits and a space per byte, plus a NUL: 4 bytes at spacing 1
    // need 12 + 1. A negative count is taken as 0 here but still passed on unchanged.
    std::string out(3 * std::max(count, 0) + 1, '\xEE');
    doc.GetHexString(pos, count, reinterpret_cast<unsigned char*>(out.data()));
    return out.substr(0, strlen(out.c_str()));
}

TEST(HEDataHex, GetHexString) {
    Bytes sixteen(16);
    std::iota(sixteen.begin(), sixteen.end(), 0);
    // A space follows a byte when its end in the document is a multiple of spacing. With spacing
    // 2, pos 1 and count 4, bytes 1 and 3 close groups, giving "11 2233 44". A range ending on a
    // group boundary therefore keeps a trailing space.
    struct Case {
        Bytes doc;
        int32_t spacing, pos, count;
        std::string expected;
    } cases[] = {
        {{0x01, 0x02, 0x03, 0x04}, 2, 0, 4, "0102 0304 "},
        {{0x00, 0x11, 0x22, 0x33, 0x44}, 2, 1, 4, "11 2233 44"},  // groups count from the document's start
        {{0x01, 0x02, 0x03, 0x04}, 1, 0, 4, "01 02 03 04 "},
        {sixteen, 4, 0, 16, "00010203 04050607 08090A0B 0C0D0E0F "},
        {sixteen, 4, 2, 7, "0203 04050607 08"},
        {{0x0A, 0x1B, 0x2C}, 2, 0, 3, "0A1B 2C"},
        {{0x0A, 0x1B, 0x2C}, 1, 0, 3, "0A 1B 2C "},
        {{0x0A, 0x1B, 0x2C}, 2, 1, 10, "1B 2C"},  // cut at the end
        {{0x0A, 0x1B, 0x2C}, 2, 3, 4, ""},        // starts at the end
        {{0x0A, 0x1B, 0x2C}, 2, 9, 4, ""},
        {{0x0A, 0x1B, 0x2C}, 2, 0, 0, ""},
        {{0xAB, 0xCD, 0xEF, 0xFA}, 4, 0, 4, "ABCDEFFA "},  // upper case only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << " pos " << c.pos << " count " << c.count
                                        << " expected '" << c.expected << "'");
        auto doc = MakeDocument(c.doc);
        doc->spacing = c.spacing;
        EXPECT_EQ(HexString(*doc, c.pos, c.count), c.expected);
        // The size leaves out the terminator, counts a trailing space and is taken after the range
        // is cut: three bytes, spacing 2, pos 1, count 10 give "1B 2C", so 5.
        EXPECT_EQ(doc->HexStringSize(c.pos, c.count), int64_t(c.expected.size()));
    }
}

// Characters that are not digits are dropped before pairing, and an odd count makes the first
// digit a byte of its own: "0x1F" keeps 0, 1, F and reads as 00 1F.
TEST(HEDataHex, ReadingHexText) {
    struct Case {
        const char* text;
        Bytes bytes;
        const char* digits;  // what MakeHexOnly keeps
    } cases[] = {
        {"ab cd", {0xAB, 0xCD}, "ABCD"},
        {"a b c", {0x0A, 0xBC}, "ABC"},
        {"F", {0x0F}, "F"},
        {"xyz", {}, ""},
        {"", {}, ""},
        {"0x1F", {0x00, 0x1F}, "01F"},
        {"DEADbeef", {0xDE, 0xAD, 0xBE, 0xEF}, "DEADBEEF"},
        {"4\t1\n\x80\xFF-g", {0x41}, "41"},  // controls, high bytes, other letters skipped
        {"0102 0304 ", {0x01, 0x02, 0x03, 0x04}, "01020304"},
        {"12345", {0x01, 0x23, 0x45}, "12345"},
        {"120", {0x01, 0x20}, "120"},  // an odd count whose last digit is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Five digits make three bytes, 5 / 2 + 1, so the extra one covers odd counts and keeps
        // the buffer from being empty.
        Bytes out(strlen(c.text) / 2 + 1, 0xEE);
        // No case expects -1, so a count left unset fails even where 0 is right.
        int32_t count = -1;
        HEData::HexStringToBin(out.data(), c.text, &count);
        // This must stop the test, because count sets the end of the range read from out on the
        // next line.
        ASSERT_EQ(count, static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + count), c.bytes);

        std::string digits(strlen(c.text) + 1, '\xEE');
        HEData::MakeHexOnly(digits.data(), c.text);
        EXPECT_STREQ(digits.c_str(), c.digits);

        // Text with a length reads the same.
        auto doc = MakeDocument(Bytes{});
        EXPECT_EQ(doc->InsertHexString(0, c.text, strlen(c.text)), int32_t(c.bytes.size()));
        EXPECT_EQ(DocumentBytes(*doc), c.bytes);
    }

    // A NUL inside text with a length is one more character to skip.
    const char text[] = "41 42\0 43 4";
    auto doc = MakeDocument(Bytes{0xAA});
    // Subtracting 1 drops only the literal's own terminator. The seven digits 4 1 4 2 4 3 4 around
    // the inner NUL make 04 14 24 34, added after the AA.
    EXPECT_EQ(doc->InsertHexString(1, text, sizeof text - 1), 4);
    EXPECT_EQ(DocumentBytes(*doc), (Bytes{0xAA, 0x04, 0x14, 0x24, 0x34}));
}

TEST(HEDataHex, DigitHelpers) {
    for (unsigned v = 0; v < 16; v++) {
        char digit = HEData::FourBitToHex(static_cast<unsigned char>(v));
        EXPECT_EQ(digit, "0123456789ABCDEF"[v]);
        EXPECT_EQ(HEData::HexToFourBit(digit), v);
        if (v >= 10) {
            EXPECT_EQ(HEData::HexToFourBit(static_cast<char>(digit - 'A' + 'a')), v);
        }
    }
    // The high digit sits in the upper byte and the low digit in the lower one: 0x3C gives 0x33 *
    // 256 + 0x43, or 0x3343.
    EXPECT_EQ(HEData::ByteToHex(0x3C), '3' * 256 + 'C');
    EXPECT_EQ(HEData::ByteToHex(0x0F), '0' * 256 + 'F');
    EXPECT_EQ(HEData::ByteToHex(0xA0), 'A' * 256 + '0');
    // Exactly the 22 digit characters; their neighbours in the code table
    // and high bytes are not digits.
    int digits = 0;
    // An int counter can reach 256, where a char would wrap or overflow first; the cast still
    // passes each byte value once.
    for (int c = 0; c < 256; c++)
        digits += HEData::IsHexDigit(static_cast<char>(c));
    EXPECT_EQ(digits, 22);
    for (char c : {'0', '9', 'A', 'F', 'a', 'f'})
        EXPECT_TRUE(HEData::IsHexDigit(c)) << c;
    for (char c : {'/', ':', '@', 'G', '`', 'g', ' '})
        EXPECT_FALSE(HEData::IsHexDigit(c)) << c;
}

TEST(HEDataHex, InsertHexString) {
    struct Case {
        const char* text;
        int32_t pos;
        int32_t inserted;
        Bytes expected;
    } cases[] = {
        {"1 2 3", 1, 2, {0xAA, 0x01, 0x23, 0xBB}},
        {"ff", 2, 1, {0xAA, 0xBB, 0xFF}},
        {"zz", 0, 0, {0xAA, 0xBB}},
        {"", 1, 0, {0xAA, 0xBB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto doc = MakeDocument(Bytes{0xAA, 0xBB});
        EXPECT_EQ(doc->InsertHexString(c.pos, c.text), c.inserted);
        EXPECT_EQ(DocumentBytes(*doc), c.expected);
        // A small document starts with 256 spare bytes and loses one per byte inserted, not per
        // character of text: "1 2 3" leaves 254.
        EXPECT_EQ(doc->spare, 256 - c.inserted);
    }

    // A paste larger than the spare space grows both blocks by the rule.
    HEData doc(nullptr, 0);
    // 2000 digits make 1000 bytes, and the expected capacity, 1024, is the next multiple of 256
    // above that. It follows the bytes, not the length of the text.
    std::string text(2 * 1000, '7');
    EXPECT_EQ(doc.InsertHexString(0, text.c_str()), 1000);
    EXPECT_EQ(DocumentBytes(doc), Bytes(1000, 0x77));
    EXPECT_EQ(Capacity(doc), 1024);
    EXPECT_EQ(BackupCapacity(doc), 1024);
}

TEST(HEDataHex, CharacterForm) {
    // The two-byte sequence straddles offsets 15 and 16, so a range of 16 ends on its lead byte
    // and the output must run to 17 bytes.
    Bytes cutLead(20, 'a');
    cutLead[15] = 0xC3;
    cutLead[16] = 0xA9;
    struct Case {
        const char* name;
        Bytes doc;
        int32_t pos, count;
        Bytes expected;
    } cases[] = {
        {"controls become dots", {0x41, 0x0A, 0xC3, 0xA9, 0x42}, 0, 5, {0x41, 0x2E, 0xC3, 0xA9, 0x42}},
        {"space stays", {0x1F, 0x20, 0x00}, 0, 3, {0x2E, 0x20, 0x2E}},
        {"three-byte sequence", {0xE3, 0x81, 0x82}, 0, 3, {0xE3, 0x81, 0x82}},
        {"no other byte is special", {0x7F, 0x80, 0xFF, 0xF0, 0xBF}, 0, 5, {0x7F, 0x80, 0xFF, 0xF0, 0xBF}},
        {"following bytes are copied as they are", {0xC3, 0x0A, 0x0A}, 0, 3, {0xC3, 0x0A, 0x2E}},
        {"sequence reaching past the range", cutLead, 0, 16,
         Bytes{'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 0xC3, 0xA9}},
        {"three-byte lead one before the range end", {0x41, 0xE3, 0x81, 0x82, 0x43}, 0, 2, {0x41, 0xE3, 0x81, 0x82}},
        {"two-byte lead at the document's end", {0x41, 0xC3}, 0, 2, {0x41, 0xC3}},
        {"three-byte lead cut by the end", {0x41, 0xE3, 0x81}, 0, 3, {0x41, 0xE3, 0x81}},
        {"range cut at the end", {0x41, 0x42, 0x43}, 1, 16, {0x42, 0x43}},
        {"range from the end", {0x41, 0x42}, 2, 16, {}},
        {"starting on a following byte", {0x41, 0xC3, 0xA9, 0x42}, 2, 2, {0xA9, 0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = MakeDocument(c.doc);
        // A three-byte lead in the last place of the range brings two more bytes, and the NUL
        // takes the third: count 2 can fill 5.
        Bytes out(c.count + 3, 0xEE);
        EXPECT_EQ(doc->GetBytesString(c.pos, c.count, out.data()), 0);
        Bytes expected = c.expected;
        // Adding the NUL to the expected bytes checks the terminator too, and leaves one byte to
        // compare when the range is empty.
        expected.push_back('\0');
        EXPECT_EQ(Bytes(out.begin(), out.begin() + expected.size()), expected);
    }
}

}  // namespace
