// The piece store's Replace All: the scan for the occurrences, the room
// for the result, and the pass that puts it in place.
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "HEData.h"
#include "NodeArena.h"
#include "PieceStore.h"
#include "ResultPieces.h"
#include "StoreScan.h"

int PieceStore::PrepareReplaceAll(const Replacement& r, int64_t limit, int64_t* count) {
    if (ScanReplaceAll(r, limit, count, nullptr) != 0) return -1;
    return MakeRoomForReplaceAll(r, limit, count);
}

// The occurrences are kept as positions, 8 bytes each: memory in proportion
// to the matches, not the document. Reads the bytes only.
int PieceStore::ScanReplaceAll(const Replacement& r, int64_t limit, int64_t* count,
                               const std::function<bool(int64_t)>& progress) {
    occurrences.clear();
    *count = 0;
    int64_t length = Length();
    if (r.n <= 0 || r.n > length) return 0;
    int64_t reported = 0;
    bool stopped = false;
    try {
        StoreScan::FindAll(*this, r.find, r.n, limit, [&](int64_t at) {
            occurrences.push_back(at);
            if (progress && at - reported >= kScanReportStep) {
                reported = at;
                if (!progress(at)) {
                    stopped = true;
                    return false;
                }
            }
            return true;
        });
    } catch (const std::bad_alloc&) {
        occurrences.clear();
        return -1;
    }
    if (stopped) {
        occurrences.clear();
        return -1;
    }
    if (progress && !progress(length)) return -1;
    *count = int64_t(occurrences.size());
    return 0;
}

int PieceStore::MakeRoomForReplaceAll(const Replacement& r, int64_t, int64_t* count) {
    DropReplaceAllRoom();
    int64_t length = Length();
    if (*count == 0) return 0;
    if (*count != int64_t(occurrences.size())) return -1;
    int64_t growth = int64_t(r.m) - r.n;
    if (growth > 0 && *count * growth > kMaxLength - length) return -1;
    try {
        // The cheaper of pieces and one block of the result, and only when
        // the machine has the memory free: an allocation the system grants
        // on credit would end the process when touched.
        int64_t result = length + (*count - 1) * growth;
        int64_t pieceBytes = (PieceCount() + 2 * *count) * kPieceCost;
        long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        int64_t available = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : INT64_MAX;
        if (result < pieceBytes) {
            if (result > available) return -1;
            if (HEData::failAllocation && HEData::failAllocation(result)) return -1;
            flat = static_cast<unsigned char*>(malloc(size_t(result > 0 ? result : 1)));
            if (!flat) return -1;
            ReserveBlock();
        } else if (pieceBytes > available) {
            return -1;
        } else if (*count > 1 && !PrepareResultPieces(*count, r.n, r.m, available)) {
            DropReplaceAllRoom();
            return -1;
        }
        // The replacement's bytes once, shared by every piece that shows them.
        if (r.m > 0) {
            if (!MakeRoom(r.m)) {
                DropReplaceAllRoom();
                return -1;
            }
            replacement = Add(r.with, r.m);
            replacement.offset = -1;  // shared by many pieces: never changed in place
        } else {
            replacement = Piece{nullptr, -1, 0};
        }
    } catch (const std::bad_alloc&) {
        DropReplaceAllRoom();
        return -1;
    }
    return 0;
}

// Counts the result's pieces (a pass over the pieces and the occurrences,
// no bytes read) and takes the memory for their nodes.
bool PieceStore::PrepareResultPieces(int64_t count, int64_t n, int64_t m, int64_t available) {
    passPieces = Pieces();
    ResultPieces pieces(passPieces, occurrences, count - 1, n, Piece{nullptr, -1, m});
    resultPieces = 0;
    for (Piece piece; pieces.Next(&piece);)
        resultPieces++;
    int64_t bytes = NodeArena::BytesFor(NodeSize(), resultPieces);
    if (bytes > available) return false;
    if (HEData::failAllocation && HEData::failAllocation(bytes)) return false;
    arena = NodeArena::Make(NodeSize(), resultPieces);
    return arena != nullptr;
}

void PieceStore::DropReplaceAllRoom() {
    free(flat);
    flat = nullptr;
    flatFilled = -1;
    arena.reset();
    passPieces.clear();
    passPieces.shrink_to_fit();
    resultPieces = 0;
}

// One block: the bytes between the matches copied, the replacement written
// in their place. Reads the pieces only; the block is not shown yet.
int PieceStore::FillReplaceAll(const Replacement& r, int64_t count, const std::function<bool(int64_t)>& progress) {
    if (flat == nullptr) return 0;
    unsigned char* out = flat;
    int64_t from = 0;
    int64_t reported = 0;
    for (int64_t i = 0; i + 1 < count; i++) {
        int64_t at = occurrences[size_t(i)];
        if (at > from) Read(from, at - from, out);
        out += at - from;
        if (r.m > 0) memcpy(out, r.with, size_t(r.m));
        out += r.m;
        from = at + r.n;
        if (progress && from - reported >= kScanReportStep) {
            reported = from;
            if (!progress(from)) return -1;
        }
    }
    int64_t rest = Length() - from;
    Read(from, rest, out);
    flatFilled = (out - flat) + rest;
    return 0;
}

void PieceStore::CancelReplaceAll() {
    DropReplaceAllRoom();
    occurrences.clear();
}

void PieceStore::ReplaceAllButLast(const Replacement& r, int64_t count, const std::function<void(int64_t)>& each) {
    if (flat != nullptr) {
        if (flatFilled < 0) FillReplaceAll(r, count, nullptr);
        int64_t result = flatFilled;
        flatFilled = -1;
        unsigned char* block = flat;
        flat = nullptr;
        PutResultBlock(block, result);
        for (int64_t i = 0; i < count; i++)
            each(occurrences[size_t(i)]);
        occurrences.clear();
        occurrences.shrink_to_fit();
        return;
    }
    // The new sequence of pieces made into a tree as it is cut, in the
    // memory Prepare took: linear in the pieces and the matches.
    if (!arena) return;  // no room was made: nothing is replaced
    ResultPieces pieces(passPieces, occurrences, count - 1, r.n, replacement);
    PutResultPieces(pieces, resultPieces, *arena);
    DropReplaceAllRoom();
    for (int64_t i = 0; i < count && i < int64_t(occurrences.size()); i++)
        each(occurrences[size_t(i)]);
    occurrences.clear();
    occurrences.shrink_to_fit();
}
