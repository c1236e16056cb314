#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "Store.h"

// Reading a store front to back at memory speed, whatever holds its bytes.
namespace StoreScan {

// Bytes read at a time where a store does not hold them in memory.
constexpr int64_t kChunk = int64_t(1) << 20;
// Walks the bytes of [pos, end) run by run: in place where the store holds
// them in memory, else read into a buffer of its own, `overlap` bytes of
// the next run kept after each piece (so that a pattern of overlap + 1
// bytes starting in it lies whole in what `visit` sees). visit(p, count,
// at, whole) gets count bytes at document position `at`, of which the
// first `whole` are starts to look at; returns false to stop. False when a
// read fails.
template <typename Visit>
inline bool Walk(const Store& store, int64_t pos, int64_t end, int64_t overlap, Visit visit) {
    std::vector<unsigned char> buffer;
    int64_t length = store.Length();
    while (pos < end) {
        int64_t want = end - pos;
        int64_t run = 0;
        if (const unsigned char* p = store.Run(pos, &run)) {
            int64_t starts = run - overlap < want ? run - overlap : want;
            // A run to the document's end holds every match that can start in it.
            if (run >= length - pos) starts = want;
            if (starts >= 1) {
                int64_t count = starts + overlap < length - pos ? starts + overlap : length - pos;
                if (!visit(p, count, pos, starts)) return true;
                pos += starts;
                continue;
            }
        }
        // Not in memory, or a run too short to hold a whole match: read.
        int64_t starts = want < kChunk ? want : kChunk;
        int64_t count = starts + overlap < length - pos ? starts + overlap : length - pos;
        if (int64_t(buffer.size()) < count) {
            try {
                buffer.resize(size_t(count));
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        if (store.Read(pos, count, buffer.data()) != 0) return false;
        if (!visit(buffer.data(), count, pos, starts)) return true;
        pos += starts;
    }
    return true;
}

// The lowest position in [from, to] where pattern[0, n) starts, or -1 (also
// when the bytes cannot be read). Needs to + n <= the store's length.
int64_t Find(const Store& store, int64_t from, int64_t to, const unsigned char* pattern, int32_t n);

// The non-overlapping occurrences from the start, each search after the
// previous match, in one pass: found(position) for each, up to `limit` of
// them. False when the bytes cannot be read or found() returns false.
bool FindAll(const Store& store, const unsigned char* pattern, int32_t n, int64_t limit,
             const std::function<bool(int64_t)>& found);

}  // namespace StoreScan
