// What both fuzz targets share: a reader over the fuzzer's input, the
// reference decoding of hex text, and a check that stops the run with a
// message (libFuzzer then saves the input that caused it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Takes fields off the front of the input; once it is used up every field
// reads as zero or empty, so any input is a valid case.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : p(data), end(data + size) {}

    unsigned char Byte() { return p < end ? *p++ : 0; }
    uint16_t Uint16() {
        uint16_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    // The bytes up to the next NUL (consumed, not included): a C string.
    std::string Text() {
        std::string text;
        while (p < end && *p != 0)
            text.push_back(static_cast<char>(*p++));
        if (p < end) p++;
        return text;
    }
    Bytes Rest() {
        Bytes rest(p, end);
        p = end;
        return rest;
    }

private:
    const uint8_t* p;
    const uint8_t* end;
};

inline int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hex digits of `text` in order, upper case.
inline std::string HexDigitsOf(const std::string& text) {
    std::string digits;
    for (unsigned char c : text)
        if (HexDigitValue(c) >= 0) digits.push_back("0123456789ABCDEF"[HexDigitValue(c)]);
    return digits;
}

// The bytes hex text spells: digits in pairs, an odd count completed by a
// leading 0. Written the slow, obvious way to be checked against.
inline Bytes DecodeHexText(const std::string& text) {
    std::string digits = HexDigitsOf(text);
    if (digits.size() % 2 == 1) digits.insert(digits.begin(), '0');
    Bytes bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(HexDigitValue(digits[i]) * 16 + HexDigitValue(digits[i + 1])));
    return bytes;
}
