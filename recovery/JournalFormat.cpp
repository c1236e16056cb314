/*
 * Encodes changes as records, packs them into checksummed frames and reads such a file back. The
 * Append functions add records to a body, FrameHeader makes the length and checksum that go before
 * it, and Read walks the frames after the preamble, passing each body through ParseRecord. Writer
 * and reader each keep a Mark, from which the short one-byte records take their position. Both
 * must update it in the same way, or a short record is applied at the wrong place.
 */
#include "JournalFormat.h"

#include <climits>
#include <cstring>

#include "Crc32c.h"

namespace JournalFormat {

namespace {

// Lowest byte first on every machine: 0x01020304 is stored as 04 03 02 01, and Get32 puts it
// together the same way.
void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out->push_back(char((v >> (8 * i)) & 0xFF));
}

void Put64(std::string* out, uint64_t v) {
    for (int i = 0; i < 8; i++)
        out->push_back(char((v >> (8 * i)) & 0xFF));
}

uint32_t Get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Get64(const unsigned char* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02, and
// values below 128 take one byte.
void PutVarint(std::string* out, uint64_t v) {
    while (v >= 0x80) {
        out->push_back(char(v | 0x80));
        v >>= 7;
    }
    out->push_back(char(v));
}

// Order and widths must match Fields::Stamp and kStampFixed. The path comes last, after its size,
// as its length varies.
void PutStamp(std::string* out, const FileStamp& s) {
    out->push_back(s.untitled ? 1 : 0);
    Put64(out, s.device);
    Put64(out, s.inode);
    Put64(out, uint64_t(s.size));
    Put64(out, uint64_t(s.modifiedSeconds));
    Put64(out, uint64_t(s.modifiedNanoseconds));
    Put64(out, uint64_t(s.changedSeconds));
    Put64(out, uint64_t(s.changedNanoseconds));
    Put32(out, s.samples);
    Put32(out, uint32_t(s.path.size()));
    out->append(s.path);
}

// 65 bytes: the untitled flag, seven 64-bit fields, the samples and the size of the path.
constexpr size_t kStampFixed = 1 + 7 * 8 + 4 + 4;

// Reads a body's fields in order, refusing to read past its end.
class Fields {
public:
    Fields(const unsigned char* body, size_t n) : p(body), end(body + n) {}
    // Compares with what is left instead of adding `n` to the pointer, so a huge size from a
    // damaged file cannot overflow it.
    bool Has(size_t n) const { return size_t(end - p) >= n; }
    // The fixed-width reads and Take do not check the end themselves; the caller asks Has first.
    uint8_t U8() { return *p++; }
    uint32_t U32() {
        uint32_t v = Get32(p);
        p += 4;
        return v;
    }
    uint64_t U64() {
        uint64_t v = Get64(p);
        p += 8;
        return v;
    }
    // False past the end or past 63 bits.
    bool Varint(uint64_t* v) {
        *v = 0;
        // Takes ten bytes at most, at shifts 0 to 63. A body that ends inside the number gives
        // false, as do ten bytes that all announce another.
        for (int shift = 0; shift < 64 && p < end; shift += 7) {
            uint8_t b = *p++;
            *v |= uint64_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return *v <= uint64_t(INT64_MAX);
        }
        return false;
    }
    bool Count(int64_t* v) {
        uint64_t u;
        if (!Varint(&u)) return false;
        *v = int64_t(u);
        return true;
    }
    const unsigned char* Take(size_t n) {
        const unsigned char* at = p;
        p += n;
        return at;
    }
    size_t Left() const { return size_t(end - p); }

    bool Stamp(FileStamp* s) {
        if (!Has(kStampFixed)) return false;
        s->untitled = U8() != 0;
        s->device = U64();
        s->inode = U64();
        s->size = int64_t(U64());
        s->modifiedSeconds = int64_t(U64());
        s->modifiedNanoseconds = int64_t(U64());
        s->changedSeconds = int64_t(U64());
        s->changedNanoseconds = int64_t(U64());
        s->samples = U32();
        uint32_t pathSize = U32();
        // The path's size comes from the file, so it is checked before any of the path is read.
        if (!Has(pathSize)) return false;
        const unsigned char* path = Take(pathSize);
        s->path.assign(reinterpret_cast<const char*>(path), pathSize);
        return s->size >= 0;
    }

private:
    const unsigned char* p;
    const unsigned char* end;
};

// Reads the record at the fields' start, the short forms resolved against
// `mark`; false when it is malformed.
bool ParseRecord(Fields& f, Record* r, Mark* mark) {
    if (!f.Has(1)) return false;
    r->kind = Kind(f.U8());
    switch (r->kind) {
    case Kind::Header:
    case Kind::Revert:
        mark->Clear();
        return f.Stamp(&r->stamp);
    case Kind::Insert:
        if (!f.Count(&r->position) || !f.Count(&r->size) || !f.Has(size_t(r->size))) return false;
        // Keeps position + size within an int64_t. The overwrite case refuses INT64_MAX for the
        // same reason, its end being position + 1.
        if (r->size > INT64_MAX - r->position) return false;
        r->bytes = f.Take(size_t(r->size));
        mark->Inserted(r->position, r->size);
        return true;
    case Kind::InsertByte:
        // A negative mark means no place is known, and the writer uses the full form then.
        if (mark->at < 0 || !f.Has(1)) return false;
        r->kind = Kind::Insert;
        r->position = mark->at;
        r->size = 1;
        r->bytes = f.Take(1);
        mark->Inserted(r->position, 1);
        return true;
    case Kind::Delete:
        mark->Clear();
        return f.Count(&r->position) && f.Count(&r->count);
    case Kind::Overwrite:
        if (!f.Count(&r->position) || !f.Has(1) || r->position == INT64_MAX) return false;
        r->byte = f.U8();
        mark->Overwritten(r->position);
        return true;
    case Kind::SetByte:
        // This sets the byte before the mark, so a mark of 0 is refused here though InsertByte
        // accepts it. The mark does not move, just as in AppendOverwrite, and the same byte can be
        // set again.
        if (mark->at <= 0 || !f.Has(1)) return false;
        r->kind = Kind::Overwrite;
        r->position = mark->at - 1;
        r->byte = f.U8();
        return true;
    // The mark outlives a checkpoint, since the journal does not clear it there either.
    case Kind::Checkpoint:
        return true;
    case Kind::Rewind:
        mark->Clear();
        return true;
    case Kind::ReplaceAll:
        mark->Clear();
        if (!f.Count(&r->count) || !f.Count(&r->patternSize) || !f.Has(size_t(r->patternSize))) return false;
        r->pattern = f.Take(size_t(r->patternSize));
        if (!f.Count(&r->size) || !f.Has(size_t(r->size))) return false;
        r->bytes = f.Take(size_t(r->size));
        return true;
    }
    // An unknown kind has an unknown length, so nothing after it in the body could be found.
    return false;
}

// The body length at `at`; false when it is not whole or too long.
bool FrameLength(const unsigned char* data, size_t size, size_t at, uint32_t* length, size_t* lengthSize) {
    // Five groups of seven bits hold up to 35 bits, so the value is built in 64 and compared with
    // kMaxBody before it is narrowed.
    uint64_t v = 0;
    for (size_t i = 0; i < 5 && at + i < size; i++) {
        v |= uint64_t(data[at + i] & 0x7F) << (7 * i);
        if ((data[at + i] & 0x80) == 0) {
            if (v > kMaxBody) return false;
            *length = uint32_t(v);
            *lengthSize = i + 1;
            return true;
        }
    }
    return false;
}

// The body of a whole frame at `at` whose checksum holds; `next`: where the
// frame after it starts.
bool FrameAt(const unsigned char* data, size_t size, size_t at, const unsigned char** body, uint32_t* length,
             size_t* next) {
    size_t lengthSize = 0;
    if (!FrameLength(data, size, at, length, &lengthSize)) return false;
    size_t overhead = lengthSize + 4;
    // The first test must come first: without it the unsigned subtraction in the second could
    // wrap. A 300-byte body has two length bytes, an overhead of 6, and the next frame 306 bytes
    // on.
    if (size - at < overhead || size - at - overhead < *length) return false;
    // The checksum covers the length bytes as well as the body, so a damaged length is noticed
    // too.
    uint32_t crc = Crc32c::Extend(0, data + at, lengthSize);
    crc = Crc32c::Extend(crc, data + at + overhead, *length);
    if (crc != Get32(data + at + lengthSize)) return false;
    *body = data + at + overhead;
    *next = at + overhead + *length;
    return true;
}

}  // namespace

void AppendPreamble(std::string* out) {
    out->append(kMagic, 4);
    Put32(out, kVersion);
}

void AppendHeader(std::string* out, const FileStamp& stamp) {
    out->push_back(char(Kind::Header));
    PutStamp(out, stamp);
}

void AppendInsert(std::string* out, int64_t position, const unsigned char* bytes, int64_t count) {
    out->push_back(char(Kind::Insert));
    PutVarint(out, uint64_t(position));
    PutVarint(out, uint64_t(count));
    out->append(reinterpret_cast<const char*>(bytes), size_t(count));
}

void AppendDelete(std::string* out, int64_t position, int64_t count) {
    out->push_back(char(Kind::Delete));
    PutVarint(out, uint64_t(position));
    PutVarint(out, uint64_t(count));
}

void AppendOverwrite(std::string* out, int64_t position, unsigned char byte) {
    out->push_back(char(Kind::Overwrite));
    PutVarint(out, uint64_t(position));
    out->push_back(char(byte));
}

void AppendCheckpoint(std::string* out) { out->push_back(char(Kind::Checkpoint)); }

void AppendRewind(std::string* out) { out->push_back(char(Kind::Rewind)); }

void AppendReplaceAll(std::string* out, const unsigned char* pattern, int64_t n, const unsigned char* replacement,
                      int64_t m, int64_t occurrences) {
    out->push_back(char(Kind::ReplaceAll));
    PutVarint(out, uint64_t(occurrences));
    PutVarint(out, uint64_t(n));
    out->append(reinterpret_cast<const char*>(pattern), size_t(n));
    PutVarint(out, uint64_t(m));
    out->append(reinterpret_cast<const char*>(replacement), size_t(m));
}

void AppendRevert(std::string* out, const FileStamp& stamp) {
    out->push_back(char(Kind::Revert));
    PutStamp(out, stamp);
}

void AppendInsertByte(std::string* out, unsigned char byte) {
    out->push_back(char(Kind::InsertByte));
    out->push_back(char(byte));
}

void AppendSetByte(std::string* out, unsigned char byte) {
    out->push_back(char(Kind::SetByte));
    out->push_back(char(byte));
}

// A single byte inserted just at the mark needs no position: two bytes, the kind and the value.
// Other insertions take the full form, and either way the mark moves, as it does in ParseRecord.
void AppendInsert(std::string* out, Mark* mark, int64_t position, const unsigned char* bytes, int64_t count) {
    if (count == 1 && mark->at >= 0 && position == mark->at)
        AppendInsertByte(out, bytes[0]);
    else
        AppendInsert(out, position, bytes, count);
    mark->Inserted(position, count);
}

void AppendOverwrite(std::string* out, Mark* mark, int64_t position, unsigned char byte) {
    // With the mark at 11, an overwrite at 10 becomes a two-byte SetByte and the mark stays. This
    // is the second hex digit of a byte just typed, when the first was already encoded.
    if (mark->at > 0 && position == mark->at - 1) {
        AppendSetByte(out, byte);
        return;
    }
    AppendOverwrite(out, position, byte);
    mark->Overwritten(position);
}

// Writes the length as a varint and then the checksum over those bytes and the body, lowest byte
// first, and returns how many bytes of `out` are used. The body must follow directly in the file.
size_t FrameHeader(const std::string& body, unsigned char out[kMaxFrameOverhead]) {
    uint64_t length = body.size();
    size_t n = 0;
    while (length >= 0x80) {
        out[n++] = uint8_t(length | 0x80);
        length >>= 7;
    }
    out[n++] = uint8_t(length);
    uint32_t crc = Crc32c::Extend(0, out, n);
    crc = Crc32c::Extend(crc, body.data(), body.size());
    for (int i = 0; i < 4; i++)
        out[n + i] = uint8_t(crc >> (8 * i));
    return n + 4;
}

std::string Frame(const std::string& body) {
    unsigned char header[kMaxFrameOverhead];
    size_t n = FrameHeader(body, header);
    return std::string(reinterpret_cast<const char*>(header), n) + body;
}

// Records keep pointers into `data`, so the buffer must outlive the result.
Contents Read(const unsigned char* data, size_t size) {
    Contents c;
    // A file cut off inside its preamble, even at zero bytes, counts as an empty journal as long
    // as what is there agrees with the magic.
    if (size < kPreambleSize && memcmp(data, kMagic, size < 4 ? size : 4) == 0) {
        c.status = ReadStatus::Empty;
        return c;
    }
    if (size < kPreambleSize || memcmp(data, kMagic, 4) != 0) {
        c.status = ReadStatus::NotAJournal;
        return c;
    }
    c.version = Get32(data + 4);
    if (c.version != kVersion) {
        c.status = ReadStatus::OtherVersion;
        return c;
    }
    size_t at = kPreambleSize;
    bool first = true;
    // Kept across frames, because the writer's mark is not reset where one frame ends and another
    // begins.
    Mark mark;
    while (at < size) {
        const unsigned char* body = nullptr;
        uint32_t length = 0;
        size_t next = 0;
        if (!FrameAt(data, size, at, &body, &length, &next)) break;
        Fields f(body, length);
        while (f.Left() > 0) {
            Record r;
            // The frame's checksum held, so a record that cannot be parsed is damage and not a
            // torn write. The second test demands a header as the very first record and refuses
            // one anywhere later.
            if (!ParseRecord(f, &r, &mark) || (r.kind == Kind::Header) != first) {
                c.status = ReadStatus::Damaged;
                return c;
            }
            if (first)
                c.header = r.stamp;
            else
                c.records.push_back(r);
            first = false;
        }
        at = next;
    }
    if (first) {
        // Stopped before its header was whole: it holds no change.
        c.status = ReadStatus::Empty;
        return c;
    }
    // Either the end of the data or the start of the first bad frame. Journal::Continue can cut
    // the file here and append.
    c.goodSize = at;
    if (at < size) {
        // A bad frame: torn when nothing good follows it. Frames are written
        // in order, so a stop can leave only the last one incomplete.
        uint32_t length = 0, nextLength = 0;
        size_t lengthSize = 0, next = 0;
        const unsigned char* body = nullptr;
        // Steps over the bad frame by its own length and looks for a good one behind it. An
        // incomplete last frame claims more bytes than there are, so `after` passes the end and
        // the tail counts as torn. An unreadable length gives nowhere to look and is treated as
        // torn too.
        size_t after = FrameLength(data, size, at, &length, &lengthSize) ? at + lengthSize + 4 + length : size;
        if (after < size && FrameAt(data, size, after, &body, &nextLength, &next)) {
            c.status = ReadStatus::Damaged;
            return c;
        }
        c.tornTail = true;
    }
    c.status = ReadStatus::Ok;
    return c;
}

}  // namespace JournalFormat
