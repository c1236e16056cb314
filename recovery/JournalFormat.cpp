#include "JournalFormat.h"

#include <cstring>

#include "Crc32c.h"

namespace JournalFormat {

namespace {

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

// Writes the length and checksum of the body that starts at `start` + 8, for
// a record begun with Begin.
size_t Begin(std::string* out, Kind kind) {
    size_t start = out->size();
    out->append(kRecordOverhead, '\0');
    out->push_back(char(kind));
    return start;
}

void End(std::string* out, size_t start) {
    uint32_t length = uint32_t(out->size() - start - kRecordOverhead);
    unsigned char lengthBytes[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                    uint8_t(length >> 24)};
    uint32_t crc = Crc32c::Extend(0, lengthBytes, 4);
    crc = Crc32c::Extend(crc, out->data() + start + kRecordOverhead, length);
    char* p = out->data() + start;
    memcpy(p, lengthBytes, 4);
    for (int i = 0; i < 4; i++)
        p[4 + i] = char((crc >> (8 * i)) & 0xFF);
}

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

constexpr size_t kStampFixed = 1 + 7 * 8 + 4 + 4;

// Reads a body's fields in order, refusing to read past its end.
class Fields {
public:
    Fields(const unsigned char* p, size_t n) : p(p), end(p + n) {}
    bool Has(size_t n) const { return size_t(end - p) >= n; }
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
        if (!Has(pathSize)) return false;
        const unsigned char* path = Take(pathSize);
        s->path.assign(reinterpret_cast<const char*>(path), pathSize);
        return s->size >= 0;
    }

private:
    const unsigned char* p;
    const unsigned char* end;
};

bool ParseBody(const unsigned char* body, size_t n, Record* r) {
    if (n < 1) return false;
    Fields f(body + 1, n - 1);
    r->kind = Kind(body[0]);
    switch (r->kind) {
    case Kind::Header:
    case Kind::Revert:
        return f.Stamp(&r->stamp) && f.Left() == 0;
    case Kind::Insert:
        if (!f.Has(8)) return false;
        r->position = int64_t(f.U64());
        r->size = int64_t(f.Left());
        r->bytes = f.Take(f.Left());
        return r->position >= 0;
    case Kind::Delete:
        if (!f.Has(16)) return false;
        r->position = int64_t(f.U64());
        r->count = int64_t(f.U64());
        return f.Left() == 0 && r->position >= 0 && r->count >= 0;
    case Kind::Overwrite:
        if (!f.Has(9)) return false;
        r->position = int64_t(f.U64());
        r->byte = f.U8();
        return f.Left() == 0 && r->position >= 0;
    case Kind::Checkpoint:
    case Kind::Rewind:
        return f.Left() == 0;
    case Kind::ReplaceAll: {
        if (!f.Has(1 + 8 + 4)) return false;
        r->stringMode = f.U8() != 0;
        r->count = int64_t(f.U64());
        uint32_t patternSize = f.U32();
        if (!f.Has(patternSize)) return false;
        r->patternSize = patternSize;
        r->pattern = f.Take(patternSize);
        r->size = int64_t(f.Left());
        r->bytes = f.Take(f.Left());
        return r->count >= 0;
    }
    }
    return false;
}

// A whole record at `at` whose checksum holds; false for anything else.
bool RecordAt(const unsigned char* data, size_t size, size_t at, size_t* next, Record* r) {
    if (size - at < kRecordOverhead) return false;
    uint32_t length = Get32(data + at);
    if (length > kMaxBody || size - at - kRecordOverhead < length) return false;
    uint32_t crc = Crc32c::Extend(0, data + at, 4);
    crc = Crc32c::Extend(crc, data + at + kRecordOverhead, length);
    if (crc != Get32(data + at + 4)) return false;
    *next = at + kRecordOverhead + length;
    return ParseBody(data + at + kRecordOverhead, length, r);
}

}  // namespace

void AppendPreamble(std::string* out) {
    out->append(kMagic, 4);
    Put32(out, kVersion);
}

void AppendHeader(std::string* out, const FileStamp& stamp) {
    size_t start = Begin(out, Kind::Header);
    PutStamp(out, stamp);
    End(out, start);
}

void AppendInsert(std::string* out, int64_t position, const unsigned char* bytes, int64_t count) {
    size_t start = Begin(out, Kind::Insert);
    Put64(out, uint64_t(position));
    out->append(reinterpret_cast<const char*>(bytes), size_t(count));
    End(out, start);
}

void AppendDelete(std::string* out, int64_t position, int64_t count) {
    size_t start = Begin(out, Kind::Delete);
    Put64(out, uint64_t(position));
    Put64(out, uint64_t(count));
    End(out, start);
}

void AppendOverwrite(std::string* out, int64_t position, unsigned char byte) {
    size_t start = Begin(out, Kind::Overwrite);
    Put64(out, uint64_t(position));
    out->push_back(char(byte));
    End(out, start);
}

void AppendCheckpoint(std::string* out) { End(out, Begin(out, Kind::Checkpoint)); }

void AppendRewind(std::string* out) { End(out, Begin(out, Kind::Rewind)); }

void AppendReplaceAll(std::string* out, bool stringMode, const std::string& pattern, const std::string& replacement,
                      int64_t resultLength) {
    size_t start = Begin(out, Kind::ReplaceAll);
    out->push_back(stringMode ? 1 : 0);
    Put64(out, uint64_t(resultLength));
    Put32(out, uint32_t(pattern.size()));
    out->append(pattern);
    out->append(replacement);
    End(out, start);
}

void AppendRevert(std::string* out, const FileStamp& stamp) {
    size_t start = Begin(out, Kind::Revert);
    PutStamp(out, stamp);
    End(out, start);
}

Contents Read(const unsigned char* data, size_t size) {
    Contents c;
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
    Record header;
    size_t next = 0;
    if (!RecordAt(data, size, at, &next, &header) || header.kind != Kind::Header) {
        // A header torn as it was first written holds no change at all.
        c.status = ReadStatus::Empty;
        return c;
    }
    c.header = header.stamp;
    at = next;
    while (at < size) {
        Record r;
        if (!RecordAt(data, size, at, &next, &r)) break;
        if (r.kind == Kind::Header) {
            c.status = ReadStatus::Damaged;
            return c;
        }
        c.records.push_back(r);
        at = next;
    }
    c.goodSize = at;
    if (at < size) {
        // A bad record: torn when nothing good follows it. Records are
        // written in order and flushed in groups, so a stop can leave only
        // the last ones incomplete; a good record after a bad one was not
        // torn by a stop.
        uint32_t length = size - at >= 4 ? Get32(data + at) : 0;
        size_t after = at + kRecordOverhead + length;
        Record r;
        if (length <= kMaxBody && after < size && size - after >= kRecordOverhead &&
            RecordAt(data, size, after, &next, &r)) {
            c.status = ReadStatus::Damaged;
            return c;
        }
        c.tornTail = true;
    }
    c.status = ReadStatus::Ok;
    return c;
}

}  // namespace JournalFormat
