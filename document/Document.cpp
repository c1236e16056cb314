/*
 * Gives the editor one editable byte sequence on top of a replaceable store, and turns it into hex
 * or character text on request. Reads and searches go straight to the store. Edits that may grow
 * it first check the document's limit, then the reach of the present store, moving to a piece
 * store when that falls short. After a successful insert, delete or overwrite the observer, if
 * set, hears of the change, so its notices follow the order of the edits. Positions and counts are
 * 64-bit byte offsets.
 */
#include "Document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <new>
#include <vector>

#include "HEData.h"
#include "HEDataStore.h"
#include "HexText.h"
#include "PieceStore.h"
#include "StoreScan.h"

using StoreScan::Walk;

namespace {

// Bytes CountBytes looks at between two checks of its limit.
constexpr int64_t kCountStep = int64_t(1) << 20;

}  // namespace

// Takes ownership of the store, which must not be null: the other methods use it unchecked.
Document::Document(std::unique_ptr<Store> s) : store(std::move(s)) {}

Document::~Document() = default;

// The range is checked before the count is narrowed to 32 bits. A count out of range and memory
// running out both give null, so callers have a single failure to test for.
std::unique_ptr<Store> Document::InMemoryStore(const unsigned char* bytes, int64_t count) {
    if (count < 0 || count > HEData::kMaxLength) return nullptr;
    try {
        return std::make_unique<HEDataStore>(std::make_unique<HEData>(bytes, static_cast<int32_t>(count)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<Document> Document::InMemory(const unsigned char* bytes, int64_t count) {
    std::unique_ptr<Store> store = InMemoryStore(bytes, count);
    if (!store) return nullptr;
    return std::make_unique<Document>(std::move(store));
}

// Compares against the physical pages free at this moment. A system that cannot tell counts as
// having enough.
bool Document::MemoryFor(int64_t bytes) {
    long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return true;
    return bytes <= int64_t(pages) * pageSize;
}

// Succeeds only when the first run spans the whole document. The count is set in every case, so
// null with a count of 0 means an empty document and null with a larger count means scattered
// bytes.
const unsigned char* Document::Contiguous(int64_t* count) const {
    *count = Length();
    if (*count == 0) return nullptr;
    int64_t run = 0;
    const unsigned char* p = store->Run(0, &run);
    return run == *count ? p : nullptr;
}

// The limit of a piece store, whatever store is in use now, because MakeReach can change over when
// an edit needs it.
int64_t Document::MaxLength() const { return PieceStore::kMaxLength; }

bool Document::MoveToPieces() {
    // The new store is held apart until it is known to exist; on failure the document keeps the
    // one it has.
    std::unique_ptr<Store> pieces = store->MoveToPieces();
    if (!pieces) return false;
    store = std::move(pieces);
    return true;
}

// Asks whether the present store can grow by this much, and changes it only if it cannot. The room
// is found by subtraction, so a huge request cannot overflow a sum.
bool Document::MakeReach(int64_t more) {
    if (more <= store->MaxLength() - Length()) return true;
    return MoveToPieces() && more <= store->MaxLength() - Length();
}

bool Document::HasRoomFor(int64_t removed, int64_t inserted) const {
    return Length() - removed + inserted <= MaxLength();
}

unsigned char Document::ByteAt(int64_t pos) const {
    unsigned char b = 0;
    store->Read(pos, 1, &b);
    return b;
}

// Each run is formatted where the last one ended, as Format returns the advanced output pointer.
// The range is cut at the document's end, and an empty or outside range still gives a terminated
// empty string.
int Document::GetHexString(int64_t pos, int64_t count, unsigned char* out) const {
    int64_t length = Length();
    if (pos < 0 || pos >= length || count <= 0) {
        *out = '\0';
        return 0;
    }
    if (count > length - pos) count = length - pos;
    Walk(*store, pos, pos + count, 0, [&](const unsigned char* p, int64_t, int64_t at, int64_t starts) {
        out = HexText::Format(out, p, starts, at, spacing);
        return true;
    });
    *out = '\0';
    return 0;
}

// Clips the range just as GetHexString does, so both speak of the same bytes. For an empty range
// it gives 0, although GetHexString still writes a terminator there.
int64_t Document::HexStringSize(int64_t pos, int64_t count) const {
    int64_t length = Length();
    if (pos < 0 || pos >= length || count <= 0) return 0;
    if (count > length - pos) count = length - pos;
    return HexText::FormattedSize(pos, count, spacing);
}

int Document::GetBytesString(int64_t pos, int64_t count, unsigned char* out) const {
    int64_t length = Length();
    if (pos < 0 || pos >= length || count <= 0) {
        *out = '\0';
        return 0;
    }
    if (count > length - pos) count = length - pos;
    // Following bytes of a sequence may lie after the range but never after
    // the document: a lead byte cut off by the end is written alone.
    int64_t available = length - pos;
    // Two bytes more than asked for let a sequence starting on the last byte be seen whole. With
    // 10 bytes, position 6 and count 3, available is 4, so 4 are read instead of 5.
    int64_t wanted = count + 2 < available ? count + 2 : available;
    unsigned char local[64];
    std::unique_ptr<unsigned char[]> heap;
    unsigned char* p = local;
    if (wanted > int64_t(sizeof local)) {
        heap.reset(new (std::nothrow) unsigned char[size_t(wanted)]);
        if (!heap) {
            *out = '\0';
            return -1;
        }
        p = heap.get();
    }
    // A failed read shows as zero bytes, so the formatter never sees uninitialized memory.
    if (store->Read(pos, wanted, p) != 0) memset(p, 0, size_t(wanted));
    out = HexText::CharacterForm(out, p, count, available);
    *out = '\0';
    return 0;
}

int Document::Insert(int64_t pos, const unsigned char* bytes, int64_t count) {
    // The document's limit is tested before MakeReach, so an insert that can never fit does not
    // change the store.
    if (count < 0 || !HasRoomFor(0, count) || !MakeReach(count)) return -1;
    int status = store->Insert(pos, bytes, count);
    if (status == 0 && count > 0 && observer != nullptr) observer->Inserted(pos, bytes, count);
    return status;
}

int Document::Delete(int64_t pos, int64_t count) {
    int status = store->Delete(pos, count);
    if (status == 0 && count > 0 && observer != nullptr) observer->Deleted(pos, count);
    return status;
}

int Document::Overwrite(int64_t pos, unsigned char byte) {
    int status = store->Overwrite(pos, byte);
    if (status == 0 && observer != nullptr) observer->Overwritten(pos, byte);
    return status;
}

// The store's runs where it has them, read a chunk at a time otherwise.
void Document::TellInserted(int64_t pos, int64_t count) {
    if (observer == nullptr || count <= 0) return;
    std::vector<unsigned char> chunk;
    for (int64_t done = 0; done < count;) {
        int64_t n = 0;
        const unsigned char* run = store->Run(pos + done, &n);
        if (run == nullptr) {
            n = std::min(StoreScan::kChunk, count - done);
            chunk.resize(size_t(n));
            if (store->Read(pos + done, n, chunk.data()) != 0) return;
            run = chunk.data();
        }
        // A run may go on into bytes that were there before the insert; cutting it keeps them out
        // of the notice.
        n = std::min(n, count - done);
        observer->Inserted(pos + done, run, n);
        done += n;
    }
}

int Document::Reserve(int64_t count) {
    if (count < 0 || !HasRoomFor(0, count) || !MakeReach(count)) return -1;
    return store->Reserve(count);
}

// The bytes a text can give are at most half its characters, rounded up,
// but known only once decoded: the store is made to reach that many, or the
// whole room when that is less (spaced text near the limit), and refuses by
// the bytes decoded.
int64_t Document::InsertHexString(int64_t pos, const char* text, size_t size) {
    // Done in size_t before any narrowing. Five characters give 5 / 2 + 1 = 3, enough for two
    // pairs and an odd digit.
    if (size / 2 + 1 > size_t(MaxLength())) return 0;
    if (!MakeReach(std::min(int64_t(size / 2 + 1), MaxLength() - Length()))) return 0;
    int64_t n = store->InsertHex(pos, text, size);
    TellInserted(pos, n);
    return n;
}

int64_t Document::InsertHexString(int64_t pos, const char* text) {
    size_t size = strlen(text);
    if (!MakeReach(std::min(int64_t(size / 2 + 1), MaxLength() - Length()))) return 0;
    int64_t n = store->InsertHex(pos, text);
    TellInserted(pos, n);
    return n;
}

int Document::PrepareReplaceAll(const Store::Replacement& r, int64_t limit, int64_t* count) {
    if (ScanReplaceAll(r, limit, count, nullptr) != 0) return -1;
    return MakeRoomForReplaceAll(r, limit, count);
}

// A growing result that the store cannot hold moves to a piece store first,
// which then finds the occurrences again for itself.
int Document::MakeRoomForReplaceAll(const Store::Replacement& r, int64_t limit, int64_t* count) {
    int64_t growth = int64_t(r.m) - r.n;
    // Dividing the room avoids a product that could overflow, and the growth test rules out
    // dividing by zero. With room for 100 bytes and a growth of 3, 33 matches fit and 34 cause the
    // move.
    if (growth > 0 && *count > 0 && *count > (store->MaxLength() - Length()) / growth) {
        if (!MoveToPieces()) return -1;
        return store->PrepareReplaceAll(r, limit, count);
    }
    return store->MakeRoomForReplaceAll(r, limit, count);
}

// Takes over the new store and drops the old one; null leaves the document as it was. The observer
// is not told.
int Document::Replace(std::unique_ptr<Store> replacement) {
    if (!replacement) return -1;
    store = std::move(replacement);
    return 0;
}

int Document::FindBytes(int64_t start, const unsigned char* pattern, int32_t n, bool wrap, int64_t* foundStart,
                        int64_t* foundEnd, const SearchProgress& progress, int64_t step) const {
    // An empty pattern would match everywhere without advancing, so a replace
    // loop driven by it could never end: it is never found.
    int64_t length = Length();
    if (n <= 0 || n > length) return -1;
    if (start < 0) start = 0;
    int64_t last = length - n;  // highest position a match can start at
    int64_t searched = 0;
    bool stopped = false;
    auto scan = [&](int64_t from, int64_t to) {
        if (!progress) return StoreScan::Find(*store, from, to, pattern, n);
        if (step < 1) step = 1;
        // Steps divide the starting positions, not the bytes, so a match crossing a boundary is
        // still found. Starts 0 to 9 with a step of 4 are searched as 0-3, 4-7 and 8-9, with
        // progress asked after each one that finds nothing.
        for (int64_t piece = from; piece <= to; piece += step) {
            int64_t end = to - piece < step ? to : piece + step - 1;
            int64_t at = StoreScan::Find(*store, piece, end, pattern, n);
            if (at >= 0) return at;
            searched += end - piece + 1;
            if (!progress(searched)) {
                stopped = true;
                return int64_t(-1);
            }
        }
        return int64_t(-1);
    };
    int64_t at = start <= last ? scan(start, last) : -1;
    // The second pass covers only starts the first did not, and is skipped after a stop. With
    // length 10, a pattern of 4 and start 8, the first pass has nothing to try and this one covers
    // 0 to 6.
    if (at < 0 && !stopped && wrap && start > 0) at = scan(0, start - 1 < last ? start - 1 : last);
    if (at < 0) return -1;
    *foundStart = at;
    *foundEnd = at + n;
    return 0;
}

int64_t Document::CountBytes(const unsigned char* pattern, int32_t n, int64_t limit) const {
    int64_t length = Length();
    if (n <= 0 || n > length || limit <= 0) return 0;
    // A one-byte pattern is every byte equal to it; counted without a call
    // per occurrence, since a document of that byte has one at every position.
    if (n == 1) {
        int64_t count = 0;
        Walk(*store, 0, length, 0, [&](const unsigned char* p, int64_t, int64_t, int64_t starts) {
            for (int64_t from = 0; from < starts && count < limit; from += kCountStep)
                count +=
                    HexText::CountByte(p + from, starts - from < kCountStep ? starts - from : kCountStep, pattern[0]);
            return count < limit;
        });
        // A step is counted whole, so the sum can pass the limit: with a limit of 1000, a full
        // step of matching bytes gives 1,048,576 and 1000 is returned.
        return count < limit ? count : limit;
    }
    int64_t count = 0;
    int64_t at, end;
    // Resuming at the end of each match counts occurrences that do not overlap: "aa" is found
    // twice in "aaaa".
    for (int64_t from = 0; count < limit && FindBytes(from, pattern, n, false, &at, &end) == 0; from = end)
        count++;
    return count;
}

int Document::FindString(int64_t start, const char* pattern, bool wrap, int64_t* foundStart, int64_t* foundEnd,
                         const SearchProgress& progress) const {
    size_t n = strlen(pattern);
    if (n == 0 || int64_t(n) > Length()) return -1;
    return FindBytes(start, reinterpret_cast<const unsigned char*>(pattern), static_cast<int32_t>(n), wrap, foundStart,
                     foundEnd, progress);
}

int Document::FindHexString(int64_t start, const char* pattern, bool wrap, int64_t* foundStart, int64_t* foundEnd,
                            const SearchProgress& progress) const {
    size_t size = strlen(pattern);
    // Patterns typed in the find panel are short; long ones go to the heap.
    unsigned char local[256];
    std::unique_ptr<unsigned char[]> heap;
    unsigned char* bytes = local;
    // Text of up to 511 characters decodes on the stack, as 511 / 2 + 1 is 256.
    if (size / 2 + 1 > sizeof local) {
        heap.reset(new (std::nothrow) unsigned char[size / 2 + 1]);
        if (!heap) return -1;
        bytes = heap.get();
    }
    size_t n = HexText::Decode(bytes, pattern, size);
    // Text that decodes to nothing is reported as not found, as is a pattern longer than the
    // document.
    if (n == 0 || int64_t(n) > Length()) return -1;
    return FindBytes(start, bytes, int32_t(n), wrap, foundStart, foundEnd, progress);
}
