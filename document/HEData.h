#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The in-memory copy of one open file: a working block the user edits, a
// one-level snapshot that Undo returns to, and the conversions between bytes
// and the texts the columns and the clipboard show. The snapshot is kept
// lazily: taking it copies nothing, and a change first saves the snapshot's
// bytes it is about to alter, once per checkpoint, so a document costs its
// size plus what was edited since the last checkpoint. Plain code over memory;
// a document belongs to one window and is used on that window's thread only.
//
// Counts and positions are 32-bit signed. Operations that can refuse return
// 0 for success and -1 for a refused request; a refusal changes nothing.
class HEData {
public:
    // The longest document: 64 KiB under 2 GiB, so that a document and the
    // room its blocks keep always fit a 32-bit count. Nothing grows past it.
    static constexpr int32_t kMaxLength = 0x7FFF0000;

    HEData(const unsigned char* bytes, int32_t count);
    ~HEData();

    // A working block for a document of `count` bytes (capacity count + 256)
    // that the caller fills and hands to the constructor below, so that a
    // file can be read straight into the document instead of being read and
    // then copied. Null when memory runs out.
    struct BlockFree {
        void operator()(unsigned char* block) const;
    };
    using Block = std::unique_ptr<unsigned char[], BlockFree>;
    static Block NewBlock(int32_t count);
    // Takes over `block` (from NewBlock(count), its first `count` bytes the
    // document) as the working block; nothing is allocated or copied. The
    // result is that of the copying constructor. A null block with a count
    // of 0 is an empty document; a null block with bytes to hold throws
    // std::bad_alloc like it.
    HEData(Block block, int32_t count);

    HEData(const HEData&) = delete;
    HEData& operator=(const HEData&) = delete;

    // Byte buffer. The document and the snapshot always have the same
    // capacity; it grows in 256-byte steps until more than `count` bytes are
    // free, and never shrinks. Insert, Delete and ExpandArray return -1 when
    // memory runs out (for the block, or for saving what the snapshot needs)
    // or the document would pass kMaxLength, leaving the document as it was.
    int32_t Insert(int32_t pos, const unsigned char* bytes, int32_t count);
    // Grows the capacity now as inserting `count` bytes would, so that such
    // an insertion then needs no memory for the block; the document is
    // unchanged. -1 when memory runs out or past kMaxLength.
    int32_t Reserve(int32_t count);
    // Makes room for `count` bytes at `pos` (growing as needed, the bytes
    // from `pos` on saved for the snapshot) and moves the tail up; the gap's
    // contents are left to the caller, who fills it.
    int32_t OpenGap(int32_t pos, int32_t count);
    int32_t Delete(int32_t pos, int32_t count);
    int32_t GetBytes(int32_t pos, int32_t count, unsigned char* out) const;
    int32_t GetData(unsigned char* out, int32_t* outCount) const;
    // Replaces the document and the snapshot with `count` bytes; capacity
    // restarts at count + 256. Returns -1 (document unchanged) when out of memory.
    int32_t SetData(const unsigned char* bytes, int32_t count);
    void MakeBackup();
    void Rewind();
    int32_t ExpandArray();
    // For code that writes `data` in place: call before changing any byte at
    // or after `pos`, so that Rewind can restore them. -1 when memory runs
    // out; then nothing may be written. Free when already saved since the
    // last checkpoint.
    int32_t SaveFrom(int32_t pos);
    // Copies the snapshot's `backupLength` bytes into `out`.
    void GetSnapshot(unsigned char* out) const;

    // Hex text form: two upper-case digits per byte, a space after each byte
    // whose position p has p % spacing == spacing - 1. `out` needs
    // 3 * count + 1 characters.
    int32_t GetHexString(int32_t pos, int32_t count, unsigned char* out) const;
    // The number of characters GetHexString writes for the range, NUL not counted.
    int64_t HexStringSize(int32_t pos, int32_t count) const;
    // Character form for the text column: bytes below 0x20 become '.', a UTF-8
    // lead byte 0xC0-0xEF carries its one or two following bytes with it (even
    // past the range, never past the document). `out` needs count + 3 bytes.
    int32_t GetBytesString(int32_t pos, int32_t count, unsigned char* out) const;
    // Reads the hex digits of `text` (either case, everything else skipped) in
    // pairs; an odd count gets a leading 0. `out` needs (strlen(text) + 1) / 2.
    static void HexStringToBin(unsigned char* out, const char* text, int32_t* outCount);
    // Inserts the bytes HexStringToBin reads from `text`; returns how many.
    int32_t InsertHexString(int32_t pos, const char* text);
    // The same for `size` bytes of text that need not end in a NUL: a NUL
    // among them is skipped like any other character that is no digit.
    // 0 as well when memory runs out (nothing inserted).
    int32_t InsertHexString(int32_t pos, const char* text, size_t size);
    static void MakeHexOnly(char* out, const char* text);
    // Whether c is a hexadecimal digit of either case: the characters
    // HexToFourBit reads (it does not check its input).
    static bool IsHexDigit(char c);
    static unsigned char HexToFourBit(char c);
    static char FourBitToHex(unsigned char v);
    // The byte's two digits: high nibble's in the high 8 bits (0x3C -> '3' * 256 + 'C').
    static uint16_t ByteToHex(unsigned char b);

    // Forward search for the lowest match at or after `start`; with `wrap`,
    // failing that, the lowest match before it (which may straddle `start`).
    // An empty pattern is never found. On 0 the match is
    // [*foundStart, *foundEnd); on -1 neither is written.
    int32_t FindString(int32_t start, const char* pattern, bool wrap, int32_t* foundStart, int32_t* foundEnd) const;
    int32_t FindHexString(int32_t start, const char* pattern, bool wrap, int32_t* foundStart, int32_t* foundEnd) const;
    // The scan both searches use, over a pattern of n bytes already read;
    // reads only the bytes from `start` on (before it too with `wrap`), so a
    // caller rewriting the document front to back may search ahead of its
    // writes.
    int32_t FindBytes(int32_t start, const unsigned char* pattern, int32_t n, bool wrap, int32_t* foundStart,
                      int32_t* foundEnd) const;
    // The occurrences FindBytes finds one after the other from the start,
    // each search starting after the last match (none overlap), counted up
    // to `limit`: a caller that only needs to know whether there are more
    // stops the scan there.
    int64_t CountBytes(const unsigned char* pattern, int32_t n, int64_t limit) const;

    // Hands the working block and the snapshot's saved pieces over to a
    // store that takes the document over, moving no byte; this document is
    // left empty. The snapshot is block[0, unchanged) followed by the saved
    // pieces, which hold its bytes [unchanged, backupLength). The caller
    // frees the block and the pieces' bytes (free).
    struct SavedRun {
        int32_t start;
        int32_t count;
        unsigned char* bytes;
    };
    struct Handover {
        unsigned char* block;
        int32_t length;
        int32_t unchanged;
        int32_t backupLength;
        std::vector<SavedRun> saved;
    };
    Handover Release();
    size_t SavedRuns() const { return saved.size(); }

    // Test seam: when set, asked before each allocation in proportion to the
    // document (working block, saved snapshot bytes); returning true makes
    // that allocation fail as if memory were exhausted.
    static inline bool (*failAllocation)(int64_t size) = nullptr;

    int32_t spacing;       // bytes per group in the hex text form: 1, 2 or 4; starts at 2
    unsigned char* data;   // working block, owned; the document is its first `length` bytes
    int32_t length;        // bytes in the document
    int32_t spare;         // free bytes after the document; capacity = length + spare
    int32_t backupLength;  // bytes in the snapshot
    int32_t backupSpare;   // free bytes after the snapshot; its capacity is that of `data`

private:
    static unsigned char* Allocate(int64_t size);
    // Grows the capacity by `steps` growth steps at once; -1 leaves it as it was.
    int32_t Grow(int64_t steps);
    void DropSaved();

    // The snapshot is data[0, unchanged) followed by the saved pieces, which
    // hold its bytes [unchanged, backupLength). Pieces are added in order of
    // falling position, each ending where the previous one starts.
    struct Piece {
        int32_t start;
        int32_t count;
        unsigned char* bytes;  // owned (malloc)
    };
    int32_t unchanged = 0;
    std::vector<Piece> saved;
};
