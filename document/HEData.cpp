#include "HEData.h"

#include "HexText.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr int32_t kGrowthStep = 256;
// Capacity stays representable as length + spare in 32 bits.
constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max();
// Bytes CountBytes looks at between two checks of its limit.
constexpr int32_t kCountStep = 1 << 20;

constexpr char kDigits[] = "0123456789ABCDEF";

int32_t CountHexDigits(const char* text) {
    int32_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        n += HexText::DigitValue(*p) >= 0;
    return n;
}

// Writes the bytes that `digits` hex digits of `text` spell (an odd count
// gets a leading 0) and returns their number.
int32_t DecodeHex(unsigned char* out, const char* text, int32_t digits) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int32_t written = 0;
    // With an odd count the implied leading 0 pairs with the first digit.
    int high = (digits % 2 == 1) ? 0 : -1;
    for (; *p; p++) {
        int v = HexText::DigitValue(*p);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out[written++] = static_cast<unsigned char>(high * 16 + v);
            high = -1;
        }
    }
    return written;
}

}  // namespace

// Blocks come from malloc so that growth can use realloc: a large block is
// then remapped rather than copied, and the old and new blocks never
// occupy memory side by side.
unsigned char* HEData::Allocate(int64_t size) {
    if (size <= 0 || size > kMaxCapacity) return nullptr;
    if (failAllocation && failAllocation(size)) return nullptr;
    return static_cast<unsigned char*>(malloc(size_t(size)));
}

void HEData::BlockFree::operator()(unsigned char* block) const { free(block); }

HEData::Block HEData::NewBlock(int32_t count) { return Block(Allocate(int64_t(count < 0 ? 0 : count) + kGrowthStep)); }

HEData::HEData(const unsigned char* bytes, int32_t count)
    : spacing(2), data(nullptr), length(0), spare(kGrowthStep), backupLength(0), backupSpare(kGrowthStep) {
    if (count < 0) count = 0;
    // A document that cannot be held must not look like an empty one (saving
    // it would empty the file), so a failed allocation here throws.
    data = Allocate(int64_t(count) + kGrowthStep);
    if (!data) throw std::bad_alloc();
    if (count > 0) memcpy(data, bytes, count);
    length = count;
    MakeBackup();
}

HEData::HEData(Block block, int32_t count)
    : spacing(2), data(nullptr), length(0), spare(kGrowthStep), backupLength(0), backupSpare(kGrowthStep) {
    if (count < 0) count = 0;
    if (!block && count == 0) block = NewBlock(0);
    if (!block) throw std::bad_alloc();
    data = block.release();
    length = count;
    MakeBackup();
}

HEData::~HEData() {
    DropSaved();
    free(data);
}

HEData::Handover HEData::Release() {
    Handover handover{data, length, unchanged, backupLength, {}};
    for (const Piece& piece : saved)
        handover.saved.push_back(SavedRun{piece.start, piece.count, piece.bytes});
    saved.clear();
    data = static_cast<unsigned char*>(malloc(kGrowthStep));
    length = 0;
    spare = data ? kGrowthStep : 0;
    MakeBackup();
    return handover;
}

void HEData::DropSaved() {
    for (const Piece& piece : saved)
        free(piece.bytes);
    saved.clear();
}

int32_t HEData::SaveFrom(int32_t pos) {
    if (pos < 0) pos = 0;
    if (pos >= unchanged) return 0;
    int32_t count = unchanged - pos;
    // Small pieces (a byte per Backspace) join the piece before them, so that
    // a run of edits moving towards the start leaves few pieces.
    constexpr int32_t kJoinBelow = 64 * 1024;
    Piece* last = saved.empty() ? nullptr : &saved.back();
    bool join = last && int64_t(last->count) + count <= kJoinBelow;
    int64_t size = join ? int64_t(last->count) + count : count;
    unsigned char* bytes = Allocate(size);
    if (!bytes) return -1;
    memcpy(bytes, data + pos, count);
    if (join) {
        memcpy(bytes + count, last->bytes, last->count);
        free(last->bytes);
        *last = Piece{pos, int32_t(size), bytes};
    } else {
        saved.push_back(Piece{pos, count, bytes});
    }
    unchanged = pos;
    return 0;
}

void HEData::GetSnapshot(unsigned char* out) const {
    if (unchanged > 0) memcpy(out, data, unchanged);
    for (const Piece& piece : saved)
        memcpy(out + piece.start, piece.bytes, piece.count);
}

int32_t HEData::Grow(int64_t steps) {
    int64_t capacity = int64_t(length) + spare + steps * kGrowthStep;
    if (capacity > kMaxCapacity) return -1;
    if (failAllocation && failAllocation(capacity)) return -1;
    // Resized in place where the allocator can.
    auto* newData = static_cast<unsigned char*>(realloc(data, size_t(capacity)));
    if (!newData) return -1;
    data = newData;
    spare = static_cast<int32_t>(capacity - length);
    backupSpare = static_cast<int32_t>(capacity - backupLength);
    return 0;
}

int32_t HEData::ExpandArray() { return Grow(1); }

int32_t HEData::Reserve(int32_t count) {
    if (count < 0 || int64_t(length) + count > kMaxLength) return -1;
    // One allocation reaching the capacity the step-by-step rule gives: the
    // fewest 256-byte steps that leave spare > count.
    if (count >= spare) {
        int64_t steps = (int64_t(count) - spare) / kGrowthStep + 1;
        if (Grow(steps) != 0) return -1;
    }
    return 0;
}

int32_t HEData::OpenGap(int32_t pos, int32_t count) {
    if (pos < 0 || pos > length || count < 0 || int64_t(length) + count > kMaxLength) return -1;
    if (count == 0) return 0;
    // Saved before growing: a refusal then leaves every field as it was.
    if (SaveFrom(pos) != 0 || Reserve(count) != 0) return -1;
    memmove(data + pos + count, data + pos, length - pos);
    spare -= count;
    length += count;
    return 0;
}

int32_t HEData::Insert(int32_t pos, const unsigned char* bytes, int32_t count) {
    // Bytes taken from this document's own block would move or be freed
    // while the gap is made; copy them out first.
    std::unique_ptr<unsigned char[]> copy;
    std::less<const unsigned char*> before;
    bool fromData = !before(bytes, data) && before(bytes, data + length + spare);
    if (count > 0 && fromData) {
        copy.reset(new (std::nothrow) unsigned char[count]);
        if (!copy) return -1;
        memcpy(copy.get(), bytes, count);
        bytes = copy.get();
    }
    if (OpenGap(pos, count) != 0) return -1;
    if (count > 0) memcpy(data + pos, bytes, count);
    return 0;
}

int32_t HEData::Delete(int32_t pos, int32_t count) {
    if (pos < 0 || count < 0 || int64_t(pos) + count > length) return -1;
    if (count == 0) return 0;
    if (SaveFrom(pos) != 0) return -1;
    memmove(data + pos, data + pos + count, length - count - pos);
    length -= count;
    spare += count;
    return 0;
}

int32_t HEData::GetBytes(int32_t pos, int32_t count, unsigned char* out) const {
    if (pos < 0 || count < 0 || int64_t(pos) + count > length) return -1;
    if (count > 0) memcpy(out, data + pos, count);
    return 0;
}

int32_t HEData::GetData(unsigned char* out, int32_t* outCount) const {
    if (length > 0) memcpy(out, data, length);
    *outCount = length;
    return 0;
}

int32_t HEData::SetData(const unsigned char* bytes, int32_t count) {
    if (count < 0) count = 0;
    // The new block is obtained first: when memory runs out the document
    // keeps its contents rather than losing them.
    unsigned char* newData = Allocate(int64_t(count) + kGrowthStep);
    if (!newData) return -1;
    if (count > 0) memcpy(newData, bytes, count);
    free(data);
    data = newData;
    length = count;
    spare = kGrowthStep;
    MakeBackup();
    return 0;
}

void HEData::MakeBackup() {
    DropSaved();
    unchanged = length;
    backupLength = length;
    backupSpare = spare;
}

void HEData::Rewind() {
    // The capacity is the snapshot's too, so its bytes fit.
    for (const Piece& piece : saved)
        memcpy(data + piece.start, piece.bytes, piece.count);
    DropSaved();
    unchanged = backupLength;
    length = backupLength;
    spare = backupSpare;
}

int32_t HEData::GetHexString(int32_t pos, int32_t count, unsigned char* out) const {
    if (pos < 0 || pos >= length || count <= 0) {
        *out = '\0';
        return 0;
    }
    if (int64_t(pos) + count > length) count = length - pos;
    *HexText::Format(out, data + pos, count, pos, spacing) = '\0';
    return 0;
}

int64_t HEData::HexStringSize(int32_t pos, int32_t count) const {
    if (pos < 0 || pos >= length || count <= 0) return 0;
    if (int64_t(pos) + count > length) count = length - pos;
    return HexText::FormattedSize(pos, count, spacing);
}

int32_t HEData::GetBytesString(int32_t pos, int32_t count, unsigned char* out) const {
    if (pos < 0 || pos >= length || count <= 0) {
        *out = '\0';
        return 0;
    }
    if (int64_t(pos) + count > length) count = length - pos;
    const unsigned char* p = data + pos;
    // Following bytes of a sequence may lie after the range but never after
    // the document: a lead byte cut off by the end is written alone.
    int32_t available = length - pos;
    out = HexText::CharacterForm(out, p, count, available);
    *out = '\0';
    return 0;
}

void HEData::HexStringToBin(unsigned char* out, const char* text, int32_t* outCount) {
    *outCount = DecodeHex(out, text, CountHexDigits(text));
}

int32_t HEData::InsertHexString(int32_t pos, const char* text) {
    // Decoded straight into the gap: a pasted text needs no second buffer.
    int32_t digits = CountHexDigits(text);
    int32_t count = (digits + 1) / 2;
    if (count == 0 || OpenGap(pos, count) != 0) return 0;
    DecodeHex(data + pos, text, digits);
    return count;
}

int32_t HEData::InsertHexString(int32_t pos, const char* text, size_t size) {
    // Read in one pass into bytes of their own (the number of digits, and so
    // the room to make, is known only at the end), then inserted.
    size_t most = size / 2 + 1;
    if (size == 0 || most > size_t(kMaxCapacity)) return 0;
    unsigned char* bytes = Allocate(int64_t(most));
    if (!bytes) return 0;
    size_t count = HexText::Decode(bytes, text, size);
    int32_t inserted = 0;
    if (count > 0 && count < size_t(kMaxCapacity) && Insert(pos, bytes, int32_t(count)) == 0) inserted = int32_t(count);
    free(bytes);
    return inserted;
}

void HEData::MakeHexOnly(char* out, const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        int v = HexText::DigitValue(*p);
        if (v >= 0) *out++ = kDigits[v];
    }
    *out = '\0';
}

bool HEData::IsHexDigit(char c) { return HexText::DigitValue(static_cast<unsigned char>(c)) >= 0; }

unsigned char HEData::HexToFourBit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    int upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    return static_cast<unsigned char>(upper - 55);
}

char HEData::FourBitToHex(unsigned char v) { return static_cast<char>(v <= 9 ? '0' + v : v + 55); }

uint16_t HEData::ByteToHex(unsigned char b) { return static_cast<uint16_t>(kDigits[b >> 4] << 8 | kDigits[b & 0x0F]); }

int32_t HEData::FindBytes(int32_t start, const unsigned char* pattern, int32_t n, bool wrap, int32_t* foundStart,
                          int32_t* foundEnd) const {
    // An empty pattern would match everywhere without advancing, so a replace
    // loop driven by it could never end: it is never found.
    if (n <= 0 || n > length) return -1;
    if (start < 0) start = 0;
    int32_t last = length - n;  // highest position a match can start at
    // Lowest match in [from, to]: memchr finds each candidate first byte,
    // memcmp checks the rest, so the scan runs at memory speed when the first
    // byte is rare.
    auto scan = [&](int32_t from, int32_t to) -> int32_t {
        const unsigned char first = pattern[0];
        const unsigned char* p = data + from;
        const unsigned char* end = data + to + 1;
        while (p < end) {
            p = static_cast<const unsigned char*>(memchr(p, first, end - p));
            if (!p) return -1;
            // The second byte inline: with a frequent first byte most
            // candidates fail there, and a call per candidate would dominate.
            if (n == 1 || (p[1] == pattern[1] && memcmp(p + 2, pattern + 2, n - 2) == 0))
                return static_cast<int32_t>(p - data);
            p++;
        }
        return -1;
    };
    int32_t at = start <= last ? scan(start, last) : -1;
    if (at < 0 && wrap && start > 0) at = scan(0, start - 1 < last ? start - 1 : last);
    if (at < 0) return -1;
    *foundStart = at;
    *foundEnd = at + n;
    return 0;
}

int64_t HEData::CountBytes(const unsigned char* pattern, int32_t n, int64_t limit) const {
    if (n <= 0 || n > length || limit <= 0) return 0;
    // A one-byte pattern is every byte equal to it; counted without a call
    // per occurrence, since a document of that byte has one at every position.
    if (n == 1) {
        int64_t count = 0;
        for (int32_t from = 0, to = 0; from < length && count < limit; from = to) {
            to = length - from < kCountStep ? length : from + kCountStep;
            count += HexText::CountByte(data + from, to - from, pattern[0]);
        }
        return count < limit ? count : limit;
    }
    int64_t count = 0;
    int32_t at, end;
    for (int32_t from = 0; count < limit && FindBytes(from, pattern, n, false, &at, &end) == 0; from = end)
        count++;
    return count;
}

int32_t HEData::FindString(int32_t start, const char* pattern, bool wrap, int32_t* foundStart,
                           int32_t* foundEnd) const {
    size_t n = strlen(pattern);
    if (n > size_t(length)) return -1;
    return FindBytes(start, reinterpret_cast<const unsigned char*>(pattern), static_cast<int32_t>(n), wrap, foundStart,
                     foundEnd);
}

int32_t HEData::FindHexString(int32_t start, const char* pattern, bool wrap, int32_t* foundStart,
                              int32_t* foundEnd) const {
    int32_t digits = CountHexDigits(pattern);
    int32_t n = (digits + 1) / 2;
    if (n == 0 || n > length) return -1;
    // Patterns typed in the find panel are short; long ones go to the heap.
    unsigned char local[256];
    std::unique_ptr<unsigned char[]> heap;
    unsigned char* bytes = local;
    if (n > int32_t(sizeof local)) {
        heap.reset(new (std::nothrow) unsigned char[n]);
        if (!heap) return -1;
        bytes = heap.get();
    }
    DecodeHex(bytes, pattern, digits);
    return FindBytes(start, bytes, n, wrap, foundStart, foundEnd);
}
