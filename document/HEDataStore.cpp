#include "HEDataStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "PieceStore.h"

struct HEDataStore::Occurrences {
    struct Free {
        void operator()(uint64_t* p) const { free(p); }
    };
    std::unique_ptr<uint64_t[], Free> words;
    int64_t size = 0;

    // False when memory runs out (asked of the allocation seam first, like
    // the document's own blocks).
    bool Allocate(int64_t positions) {
        size_t count = size_t(positions / 64 + 1);
        if (HEData::failAllocation != nullptr && HEData::failAllocation(int64_t(count * 8))) return false;
        // calloc: pages never marked cost nothing.
        words.reset(static_cast<uint64_t*>(calloc(count, sizeof(uint64_t))));
        size = positions;
        return words != nullptr;
    }
    void Mark(int64_t p) { words[size_t(p / 64)] |= uint64_t(1) << (p % 64); }
    // The lowest marked position above p, or -1.
    int64_t After(int64_t p) const {
        for (int64_t q = p + 1; q < size; q = (q / 64 + 1) * 64) {
            uint64_t w = words[size_t(q / 64)] >> (q % 64);
            if (w != 0) return q + __builtin_ctzll(w);
        }
        return -1;
    }
    // The highest marked position below p, or -1.
    int64_t Before(int64_t p) const {
        for (int64_t q = p - 1; q >= 0; q = q / 64 * 64 - 1) {
            uint64_t w = words[size_t(q / 64)] << (63 - q % 64);
            if (w != 0) return q - __builtin_clzll(w);
        }
        return -1;
    }
};

HEDataStore::HEDataStore(std::unique_ptr<HEData> d) : data(std::move(d)) {}

HEDataStore::~HEDataStore() = default;

std::unique_ptr<Store> HEDataStore::MoveToPieces() {
    try {
        return std::make_unique<PieceStore>(*data);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int HEDataStore::Read(int64_t pos, int64_t count, unsigned char* out) const {
    if (!Within(pos, count, data->length)) return -1;
    return data->GetBytes(int32_t(pos), int32_t(count), out);
}

const unsigned char* HEDataStore::Run(int64_t pos, int64_t* count) const {
    if (pos < 0 || pos >= data->length) return nullptr;
    *count = data->length - pos;
    return data->data + pos;
}

int HEDataStore::Insert(int64_t pos, const unsigned char* bytes, int64_t count) {
    if (!Within(pos, 0, data->length) || count < 0 || count > HEData::kMaxLength) return -1;
    return data->Insert(int32_t(pos), bytes, int32_t(count));
}

int HEDataStore::Delete(int64_t pos, int64_t count) {
    if (!Within(pos, count, data->length)) return -1;
    return data->Delete(int32_t(pos), int32_t(count));
}

int HEDataStore::Overwrite(int64_t pos, unsigned char byte) {
    if (pos < 0 || pos >= data->length) return -1;
    // Undo must find the byte as it was at the checkpoint.
    if (data->SaveFrom(int32_t(pos)) != 0) return -1;
    data->data[pos] = byte;
    return 0;
}

int HEDataStore::Reserve(int64_t count) {
    if (count < 0 || count > HEData::kMaxLength) return -1;
    return data->Reserve(int32_t(count));
}

int64_t HEDataStore::InsertHex(int64_t pos, const char* text) {
    if (!Within(pos, 0, data->length)) return 0;
    return data->InsertHexString(int32_t(pos), text);
}

int64_t HEDataStore::InsertHex(int64_t pos, const char* text, size_t size) {
    if (!Within(pos, 0, data->length)) return 0;
    return data->InsertHexString(int32_t(pos), text, size);
}

// Counts the occurrences and makes sure the pass can run without memory:
// for a growing result the block grown to take it and the positions kept,
// for a shrinking one the tail that the final deletion removes saved now.
int HEDataStore::PrepareReplaceAll(const Replacement& r, int64_t limit, int64_t* count) {
    if (ScanReplaceAll(r, limit, count, nullptr) != 0) return -1;
    return MakeRoomForReplaceAll(r, limit, count);
}

// Reads the bytes only; the positions it keeps are the store's own.
int HEDataStore::ScanReplaceAll(const Replacement& r, int64_t limit, int64_t* count,
                                const std::function<bool(int64_t)>& progress) {
    occurrences.reset();
    int32_t n = r.n;
    int64_t growth = int64_t(r.m) - n;
    int32_t length = data->length;
    *count = 0;
    if (growth <= 0 || n == 1) {
        // A one-byte pattern is counted at memory speed, so a refusal costs
        // little even when every byte is an occurrence.
        *count = data->CountBytes(r.find, n, limit);
        if (*count == 0) return 0;
        if (growth <= 0) return progress && !progress(length) ? -1 : 0;
    }
    // A growing result writes back to front: the positions are kept, found
    // in the same pass that counts them where the count is not known yet.
    auto kept = std::make_unique<Occurrences>();
    if (!kept->Allocate(length)) return -1;
    *count = 0;
    int32_t at, end;
    int32_t reported = 0;
    for (int32_t from = 0; *count < limit && data->FindBytes(from, r.find, n, false, &at, &end) == 0; from = end) {
        kept->Mark(at);
        ++*count;
        if (progress && end - reported >= kScanReportStep) {
            reported = end;
            if (!progress(end)) return -1;
        }
    }
    if (*count == 0) return 0;
    occurrences = std::move(kept);
    return 0;
}

int HEDataStore::MakeRoomForReplaceAll(const Replacement& r, int64_t, int64_t* count) {
    int64_t growth = int64_t(r.m) - r.n;
    if (*count == 0 || growth == 0) return 0;
    // A result past the block's reach is the document's to move to pieces.
    if (growth > 0 && int64_t(data->length) + *count * growth > HEData::kMaxLength) return -1;
    if (growth < 0) return data->SaveFrom(int32_t(data->length + (*count - 1) * growth));
    // Capacity only: the pass and the last replacement then need no memory.
    return data->Reserve(int32_t(*count * growth));
}

void HEDataStore::ReplaceAllButLast(const Replacement& r, int64_t count, const std::function<void(int64_t)>& each) {
    int32_t length = data->length;
    int32_t n = r.n, m = r.m;
    int32_t growth = m - n;
    int64_t replaced = count - 1;
    if (growth <= 0) {
        // In place, front to back: the write position never passes the read
        // position, so each search reads only bytes not yet rewritten.
        auto nextAfter = [&](int32_t from) {
            int32_t at, end;
            return data->FindBytes(from, r.find, n, false, &at, &end) == 0 ? at : -1;
        };
        unsigned char* bytes = data->data;
        int32_t current = nextAfter(0);
        int32_t write = current, read = current;
        each(current);
        for (int64_t j = 0; j < replaced; j++) {
            int32_t next = nextAfter(current + n);
            if (write != read) memmove(bytes + write, bytes + read, size_t(current - read));
            write += current - read;
            if (m > 0) memcpy(bytes + write, r.with, size_t(m));  // an empty replacement may have no bytes at all
            write += m;
            read = current + n;
            each(next);
            current = next;
        }
        if (write != read) memmove(bytes + write, bytes + read, size_t(length - read));
        int32_t newLength = write + (length - read);
        // The tail was saved by Prepare, so this needs no memory.
        data->Delete(newLength, length - newLength);
        return;
    }
    // Growing: the document grows at its end into the room made, then the
    // bytes spread back to front. Original bytes [p + n, end) after
    // occurrence j at p follow replacement j, moved up by the growth of the
    // j + 1 replacements before them.
    const Occurrences& at = *occurrences;
    data->OpenGap(length, int32_t(replaced * growth));
    unsigned char* bytes = data->data;
    int64_t last = at.Before(length);
    int64_t end = length;
    int64_t p = last;
    for (int64_t j = replaced - 1; j >= 0; j--) {
        p = at.Before(p);
        int64_t from = p + n;
        memmove(bytes + from + (j + 1) * growth, bytes + from, size_t(end - from));
        memcpy(bytes + p + j * growth, r.with, size_t(m));
        end = p;
    }
    for (int64_t q = at.After(-1); q >= 0; q = at.After(q))
        each(q);
    occurrences.reset();
}
