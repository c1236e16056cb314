#pragma once

#include <cstddef>
#include <cstdint>

// The hex text form and its reading, over plain memory, for every store:
// the conversions themselves, without a document.
namespace HexText {

// Value of a hex digit of either case, or -1 for any other character.
int DigitValue(unsigned char c);

// The hex text form of the `count` bytes at `p`, the first of which is at
// document position `pos` (groups of `group` bytes count from the start of
// the document). Returns the end of what was written; no NUL.
unsigned char* Format(unsigned char* out, const unsigned char* p, int64_t count, int64_t pos, int32_t group);

// The characters Format writes for [pos, pos + count).
int64_t FormattedSize(int64_t pos, int64_t count, int32_t group);

// Reads the hex digits of text[0, size) into `out`, which needs
// size / 2 + 1 bytes; an odd number of digits gets a leading 0. Returns the
// number of bytes written.
size_t Decode(unsigned char* out, const char* text, size_t size);

// The character form of the text column for the `count` bytes at `p`, of
// which `available` (at least `count`) may be read: bytes below 0x20 become
// '.', a UTF-8 lead byte 0xC0-0xEF carries its one or two following bytes
// with it when they are available. Returns the end of what was written; no NUL.
unsigned char* CharacterForm(unsigned char* out, const unsigned char* p, int64_t count, int64_t available);

// The bytes equal to b among the n at p.
int64_t CountByte(const unsigned char* p, int64_t n, unsigned char b);

}  // namespace HexText
