// The journal file: a magic word and a format version, then frames, each
//   body length (LEB128 varint), u32 CRC-32C of the length and the body, body
// where the body is one or more records, each a kind byte and its fields
// (integers as LEB128 varints, stamps fixed-width little-endian). Typing at
// human speed writes a frame a digit, so the frame header is short and two
// records carry no position: they go on from the mark, the end of the last
// insertion or overwrite (kept across frames and a Checkpoint; any other
// change clears it). A frame is
// what the journal writes at once, so a frame whose checksum fails at the end
// of the file is one the program was writing when it stopped, and is dropped
// whole; one followed by a good frame means the file was damaged, and
// nothing of it is applied. The first record is the header (the stamp of the
// document the changes apply to); every other one is a change as the user
// made it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileStamp.h"

namespace JournalFormat {

constexpr char kMagic[4] = {'T', 'W', 'R', 'J'};
constexpr uint32_t kVersion = 2;
constexpr size_t kPreambleSize = 8;        // magic and version
constexpr size_t kMaxFrameOverhead = 9;    // length and checksum
constexpr uint32_t kMaxBody = 0x7FFFFFF0;  // a frame never passes 2 GiB

enum class Kind : uint8_t {
    Header = 1,
    Insert = 2,      // position, the bytes
    Delete = 3,      // position, count
    Overwrite = 4,   // position, the byte
    Checkpoint = 5,  // Undo returns here
    Rewind = 6,      // Undo
    ReplaceAll = 7,  // occurrences, pattern and replacement bytes: all but the last occurrence replaced
    Revert = 8,      // the stamp of the file as read back
    InsertByte = 9,  // the byte, inserted at the mark
    SetByte = 10,    // the byte, overwriting the one before the mark (the second digit)
};

// One record as read: views into the file's bytes. InsertByte and SetByte
// are read as the Insert and Overwrite they stand for.
struct Record {
    Kind kind = Kind::Insert;
    int64_t position = 0;
    int64_t count = 0;                     // Delete; the occurrences of ReplaceAll
    const unsigned char* bytes = nullptr;  // Insert's bytes, ReplaceAll's replacement
    int64_t size = 0;
    unsigned char byte = 0;  // Overwrite
    const unsigned char* pattern = nullptr;
    int64_t patternSize = 0;
    FileStamp stamp;  // Header, Revert
};

// Appenders: each adds one record to `out`, a frame's body.
void AppendPreamble(std::string* out);
void AppendHeader(std::string* out, const FileStamp& stamp);
void AppendInsert(std::string* out, int64_t position, const unsigned char* bytes, int64_t count);
void AppendDelete(std::string* out, int64_t position, int64_t count);
void AppendOverwrite(std::string* out, int64_t position, unsigned char byte);
void AppendCheckpoint(std::string* out);
void AppendRewind(std::string* out);
void AppendReplaceAll(std::string* out, const unsigned char* pattern, int64_t n, const unsigned char* replacement,
                      int64_t m, int64_t occurrences);
void AppendRevert(std::string* out, const FileStamp& stamp);
void AppendInsertByte(std::string* out, unsigned char byte);
void AppendSetByte(std::string* out, unsigned char byte);

// What the mark is after a record of each kind, for a writer choosing the
// short forms: `mark` is -1 when there is none.
struct Mark {
    int64_t at = -1;
    void Inserted(int64_t position, int64_t count) { at = position + count; }
    void Overwritten(int64_t position) { at = position + 1; }
    void Clear() { at = -1; }
};
// An insertion or overwrite appended in its shortest form, moving `mark`.
void AppendInsert(std::string* out, Mark* mark, int64_t position, const unsigned char* bytes, int64_t count);
void AppendOverwrite(std::string* out, Mark* mark, int64_t position, unsigned char byte);

// The length and checksum that go before `body` in the file; returns their size.
size_t FrameHeader(const std::string& body, unsigned char out[kMaxFrameOverhead]);
// A whole frame of `body`, for writing at once.
std::string Frame(const std::string& body);

enum class ReadStatus {
    Ok,
    NotAJournal,   // no magic: not ours at all
    OtherVersion,  // ours, but a format this program does not read
    Damaged,       // a bad frame before good ones, or a malformed record
    Empty,         // stopped before its header was whole: it holds no change
};

struct Contents {
    ReadStatus status = ReadStatus::Damaged;
    uint32_t version = 0;
    FileStamp header;
    std::vector<Record> records;  // the changes, header excluded
    size_t goodSize = 0;          // bytes up to the end of the last good frame
    bool tornTail = false;        // bytes after goodSize were dropped
};

// Parses a whole journal file; the records point into `data`, which must
// outlive them.
Contents Read(const unsigned char* data, size_t size);

}  // namespace JournalFormat
