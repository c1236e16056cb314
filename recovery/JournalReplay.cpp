/*
 * Rebuilds a document from journal records as a list of pieces pointing into the base or into
 * `added`, so that changes move descriptions of bytes, not the document's bytes. Apply checks a
 * record against the current length, then edits the list through RemoveRange and InsertPieces,
 * which both rest on SplitAt. What Rewind needs gathers in `sinceCheckpoint` until a checkpoint or
 * rewind empties it. Piece, chunk and document lengths must agree after a change, and at least one
 * chunk must exist. CopyTo, ForEachRun and EditsFrom then read the list without changing it.
 */
#include "JournalReplay.h"

#include <algorithm>
#include <cstring>

using JournalFormat::Kind;
using JournalFormat::Record;

namespace {

constexpr size_t kChunkPieces = 512;  // a chunk splits in two past twice this

}  // namespace

// A null `base` becomes an empty reader and leaves `baseKnown` false. Otherwise only the pointer
// is kept, so the memory must outlive the replay.
JournalReplay::JournalReplay(const unsigned char* base, int64_t baseLength)
    : JournalReplay(base == nullptr ? BaseReader() : BaseReader([base](int64_t pos, int64_t count, unsigned char* out) {
                        memcpy(out, base + pos, size_t(count));
                        return true;
                    }),
                    baseLength) {}

// `baseKnown` tests the member, since the parameter has been moved from by then; this relies on
// `readBase` being declared first in the class.
JournalReplay::JournalReplay(BaseReader reader, int64_t baseLength)
    : readBase(std::move(reader)), baseKnown(bool(readBase)) {
    ResetTo(baseLength);
}

JournalReplay::~JournalReplay() = default;

// An empty document still gets one chunk, without pieces, because SplitAt indexes the list
// unasked. The closing checkpoint makes the untouched base what a first Rewind returns to.
void JournalReplay::ResetTo(int64_t count) {
    chunks.clear();
    chunks.emplace_back();
    if (count > 0) {
        chunks[0].pieces.push_back(Piece{0, 0, count});
        chunks[0].length = count;
    }
    length = count;
    Checkpoint();
}

// Insert, Revert, Insert gives 2; a Revert at the very end gives the list's size, so nothing is
// replayed.
size_t JournalReplay::StartOf(const std::vector<Record>& records) {
    size_t start = 0;
    for (size_t i = 0; i < records.size(); i++)
        if (records[i].kind == Kind::Revert) start = i + 1;
    return start;
}

JournalReplay::Result JournalReplay::ApplyAll(const std::vector<Record>& records) {
    for (size_t i = StartOf(records); i < records.size(); i++) {
        Result r = Apply(records[i]);
        if (r != Result::Applied) return r;
    }
    return Result::Applied;
}

// Keeps the same bounds as Apply but on a number alone, so it needs no bytes of the base. Whether
// a Replace All's pattern occurs often enough shows only in the replay. `result` is written only
// on success.
bool JournalReplay::LengthAfter(const std::vector<Record>& records, int64_t baseLength, int64_t* result) {
    int64_t n = baseLength, atCheckpoint = baseLength;
    for (size_t i = StartOf(records); i < records.size(); i++) {
        const Record& r = records[i];
        switch (r.kind) {
        case Kind::Insert:
            if (r.position > n) return false;
            n += r.size;
            break;
        case Kind::Delete:
            if (r.position > n || r.count > n - r.position) return false;
            n -= r.count;
            break;
        case Kind::Overwrite:
            if (r.position >= n) return false;
            break;
        case Kind::Checkpoint:
            atCheckpoint = n;
            break;
        case Kind::Rewind:
            n = atCheckpoint;
            break;
        case Kind::ReplaceAll:
            // Undo cannot go back past it.
            if (r.count < 1) return false;
            // Three occurrences of a 2-byte pattern with a 5-byte replacement add 2 * 3 = 6 bytes,
            // the last one being left alone.
            n += (r.count - 1) * (r.size - r.patternSize);
            atCheckpoint = n;
            break;
        case Kind::Header:
        case Kind::Revert:
        case Kind::InsertByte:  // read as Insert and Overwrite
        case Kind::SetByte:
            return false;
        }
    }
    *result = n;
    return true;
}

JournalReplay::Result JournalReplay::Apply(const Record& r) {
    switch (r.kind) {
    case Kind::Insert: {
        if (r.position > length) return Result::Damaged;
        if (r.size == 0) return Result::Applied;
        int64_t at = AddBytes(r.bytes, r.size);
        InsertPieces(r.position, {Piece{1, at, r.size}});
        sinceCheckpoint.push_back(Inverse{false, r.position, r.size, {}});
        return Result::Applied;
    }
    case Kind::Delete: {
        if (r.position > length || r.count > length - r.position) return Result::Damaged;
        if (r.count == 0) return Result::Applied;
        sinceCheckpoint.push_back(Inverse{true, r.position, r.count, RemoveRange(r.position, r.count)});
        return Result::Applied;
    }
    case Kind::Overwrite: {
        if (r.position >= length) return Result::Damaged;
        int64_t within = 0;
        const Piece* piece = PieceAt(r.position, &within);
        // A byte added since the checkpoint is no byte Undo returns to: it
        // is changed where it lies, so typing a pair costs one piece.
        if (piece->source == 1 && piece->offset + within >= addedAtCheckpoint) {
            // Judged byte by byte: with `addedAtCheckpoint` 4 and a piece over added bytes 3 to 5,
            // bytes 4 and 5 are changed here, while byte 3 takes the path below.
            added[size_t(piece->offset + within)] = r.byte;
            return Result::Applied;
        }
        // Two inverses are kept, and Rewind takes them from the back: the new byte goes first,
        // then the old piece returns to the same position.
        sinceCheckpoint.push_back(Inverse{true, r.position, 1, RemoveRange(r.position, 1)});
        int64_t at = AddBytes(&r.byte, 1);
        InsertPieces(r.position, {Piece{1, at, 1}});
        sinceCheckpoint.push_back(Inverse{false, r.position, 1, {}});
        return Result::Applied;
    }
    case Kind::Checkpoint:
        Checkpoint();
        return Result::Applied;
    case Kind::Rewind:
        Rewind();
        return Result::Applied;
    case Kind::ReplaceAll:
        return ReplaceAll(r);
    case Kind::Header:
    case Kind::Revert:
    case Kind::InsertByte:  // read as Insert and Overwrite
    case Kind::SetByte:
        break;
    }
    return Result::Damaged;
}

int64_t JournalReplay::AddBytes(const unsigned char* bytes, int64_t count) {
    int64_t at = int64_t(added.size());
    added.insert(added.end(), bytes, bytes + count);
    return at;
}

// Besides forgetting the inverses, this moves the boundary so that bytes added so far are no
// longer changed in place, since Undo may have to bring them back.
void JournalReplay::Checkpoint() {
    sinceCheckpoint.clear();
    addedAtCheckpoint = int64_t(added.size());
}

// Runs newest first, because each position is true only for the state its change left. After 3
// bytes inserted at 0 and 2 deleted at 5, the 2 go back at 5 before the 3 are removed at 0.
// `added` is not shortened.
void JournalReplay::Rewind() {
    for (size_t i = sinceCheckpoint.size(); i-- > 0;) {
        Inverse& inverse = sinceCheckpoint[i];
        if (inverse.reinsert)
            InsertPieces(inverse.position, inverse.pieces);
        else
            RemoveRange(inverse.position, inverse.length);
    }
    sinceCheckpoint.clear();
}

const JournalReplay::Piece* JournalReplay::PieceAt(int64_t position, int64_t* within) {
    for (Chunk& chunk : chunks) {
        if (position >= chunk.length) {
            position -= chunk.length;
            continue;
        }
        for (const Piece& piece : chunk.pieces) {
            if (position < piece.length) {
                *within = position;
                return &piece;
            }
            position -= piece.length;
        }
    }
    return nullptr;  // past the end; callers check the position first
}

// A piece of 10 bytes at offset 100, cut at 4, becomes 4 bytes at 100 and 6 at 104, and the index
// names the second. Lengths of chunks stay, but piece indexes and pointers taken earlier may no
// longer hold.
void JournalReplay::SplitAt(int64_t position, size_t* chunkIndex, size_t* pieceIndex) {
    size_t c = 0;
    while (c + 1 < chunks.size() && position >= chunks[c].length) {
        position -= chunks[c].length;
        c++;
    }
    std::vector<Piece>& pieces = chunks[c].pieces;
    size_t i = 0;
    while (i < pieces.size() && position >= pieces[i].length) {
        position -= pieces[i].length;
        i++;
    }
    if (i < pieces.size() && position > 0) {
        Piece tail{pieces[i].source, pieces[i].offset + position, pieces[i].length - position};
        pieces[i].length = position;
        pieces.insert(pieces.begin() + ptrdiff_t(i) + 1, tail);
        i++;
    }
    *chunkIndex = c;
    *pieceIndex = i;
}

void JournalReplay::InsertPieces(int64_t position, const std::vector<Piece>& pieces) {
    size_t c, i;
    SplitAt(position, &c, &i);
    Chunk& chunk = chunks[c];
    int64_t count = 0;
    for (const Piece& p : pieces)
        count += p.length;
    // Bytes added right after the piece before them extend it.
    if (pieces.size() == 1 && i > 0) {
        Piece& before = chunk.pieces[i - 1];
        if (before.source == pieces[0].source && before.source == 1 &&
            before.offset + before.length == pieces[0].offset) {
            // Two typed bytes at added offsets 7 and 8 thus share one piece. A piece older than
            // the checkpoint may grow too, as Rewind's RemoveRange cuts it again.
            before.length += pieces[0].length;
            chunk.length += count;
            length += count;
            return;
        }
    }
    chunk.pieces.insert(chunk.pieces.begin() + ptrdiff_t(i), pieces.begin(), pieces.end());
    chunk.length += count;
    length += count;
    SplitChunkIfLarge(c);
}

// Cuts 512 pieces off the front while more than 1024 remain, so 1025 become 512 and 513. It loops
// because one Rewind can put back many pieces at once.
void JournalReplay::SplitChunkIfLarge(size_t c) {
    while (chunks[c].pieces.size() > 2 * kChunkPieces) {
        Chunk second;
        std::vector<Piece>& first = chunks[c].pieces;
        second.pieces.assign(first.begin() + ptrdiff_t(kChunkPieces), first.end());
        first.resize(kChunkPieces);
        for (const Piece& p : second.pieces)
            second.length += p.length;
        chunks[c].length -= second.length;
        chunks.insert(chunks.begin() + ptrdiff_t(c) + 1, std::move(second));
        c++;
    }
}

// Returns the removed pieces in document order, fit to be kept as an inverse. The range must lie
// within the document, which Apply checks.
std::vector<JournalReplay::Piece> JournalReplay::RemoveRange(int64_t position, int64_t count) {
    std::vector<Piece> removed;
    size_t c, i;
    // The far end is cut first, so that `c` and `i` are left naming the start.
    SplitAt(position + count, &c, &i);
    SplitAt(position, &c, &i);
    int64_t left = count;
    while (left > 0) {
        if (i >= chunks[c].pieces.size()) {
            c++;
            i = 0;
            continue;
        }
        Chunk& chunk = chunks[c];
        size_t j = i;
        int64_t taken = 0;
        while (j < chunk.pieces.size() && taken + chunk.pieces[j].length <= left)
            taken += chunk.pieces[j++].length;
        removed.insert(removed.end(), chunk.pieces.begin() + ptrdiff_t(i), chunk.pieces.begin() + ptrdiff_t(j));
        chunk.pieces.erase(chunk.pieces.begin() + ptrdiff_t(i), chunk.pieces.begin() + ptrdiff_t(j));
        chunk.length -= taken;
        left -= taken;
        // An emptied chunk is dropped unless it is the only one; `c` then names the chunk that
        // followed it.
        if (chunk.pieces.empty() && chunks.size() > 1) {
            chunks.erase(chunks.begin() + ptrdiff_t(c));
            i = 0;
        }
    }
    length -= count;
    return removed;
}

bool JournalReplay::NeedsBase() const {
    for (const Chunk& chunk : chunks)
        for (const Piece& p : chunk.pieces)
            if (p.source == 0) return true;
    return false;
}

bool JournalReplay::CopyTo(unsigned char* out) const {
    for (const Chunk& chunk : chunks) {
        for (const Piece& p : chunk.pieces) {
            if (p.source == 0) {
                if (!baseKnown || !readBase(p.offset, p.length, out)) return false;
            } else {
                memcpy(out, added.data() + p.offset, size_t(p.length));
            }
            out += p.length;
        }
    }
    return true;
}

// The pointers lead into `added`, so applying another record may move what they point at.
void JournalReplay::ForEachRun(const std::function<bool(const Run&)>& each) const {
    for (const Chunk& chunk : chunks) {
        for (const Piece& p : chunk.pieces) {
            Run run{-1, nullptr, p.length};
            if (p.source == 0)
                run.baseOffset = p.offset;
            else
                run.bytes = added.data() + p.offset;
            if (!each(run)) return;
        }
    }
}

// Turns each gap in the base offsets into a removal. With a base of 10 and runs of base bytes 0 to
// 3, 2 added bytes and base bytes 6 to 9, it gives an insertion of 2 at 4, then a removal of 2 at
// 6, since positions count what is already inserted. On false, `edits` may hold only the first
// steps.
bool JournalReplay::EditsFrom(int64_t baseLength, std::vector<Edit>* edits) const {
    edits->clear();
    int64_t at = 0, baseAt = 0;  // the result made so far, and how far into the base it reaches
    bool fits = true;
    ForEachRun([&](const Run& run) {
        if (run.baseOffset < 0) {
            edits->push_back(Edit{at, 0, run.bytes, run.length});
        } else {
            if (run.baseOffset < baseAt || run.length > baseLength - run.baseOffset) {
                fits = false;
                return false;
            }
            // The bytes of the base between the last run of it and this one went.
            if (run.baseOffset > baseAt) edits->push_back(Edit{at, run.baseOffset - baseAt, nullptr, 0});
            baseAt = run.baseOffset + run.length;
        }
        at += run.length;
        return true;
    });
    if (fits && baseAt < baseLength) edits->push_back(Edit{at, baseLength - baseAt, nullptr, 0});
    return fits;
}

// As the store does it: the first `count` - 1 of the occurrences from the
// start, none overlapping, replaced; nothing kept for Undo but what a
// checkpoint after it would keep. The document is read once, a block at a
// time, only as far as its last occurrence, and the result is pieces of
// it: memory goes with the occurrences, never with the document's size.
JournalReplay::Result JournalReplay::ReplaceAll(const Record& r) {
    // Pattern `ab` and replacement `xyz` with 3 occurrences turn `ab-ab-ab` into `xyz-xyz-ab`: 8
    // bytes plus 2 * 1 makes 10.
    int64_t n = r.patternSize, m = r.size;
    if (r.count < 1 || n < 1) return Result::Damaged;
    // The search works on a copy of the piece list, so the failing returns below leave the
    // document as it was.
    std::vector<Piece> now;
    for (const Chunk& chunk : chunks)
        now.insert(now.end(), chunk.pieces.begin(), chunk.pieces.end());

    // The occurrences' positions, found in blocks of the document that
    // carry the last n - 1 bytes of the one before.
    std::vector<int64_t> at;
    std::vector<unsigned char> window;
    int64_t windowStart = 0;  // the document position of window[0]
    int64_t from = 0;         // where the next occurrence may start
    bool readable = true;
    auto search = [&] {
        const unsigned char* begin = window.data();
        const unsigned char* p = begin + std::max<int64_t>(0, from - windowStart);
        const unsigned char* end = begin + window.size();
        while (int64_t(at.size()) < r.count && end - p >= n) {
            const void* hit = memmem(p, size_t(end - p), r.pattern, size_t(n));
            if (hit == nullptr) break;
            const auto* h = static_cast<const unsigned char*>(hit);
            at.push_back(windowStart + (h - begin));
            from = at.back() + n;
            p = h + n;
        }
        // Keep what a match could still start in.
        int64_t keepFrom = std::max(int64_t(window.size()) - (n - 1), from - windowStart);
        keepFrom = std::clamp<int64_t>(keepFrom, 0, int64_t(window.size()));
        window.erase(window.begin(), window.begin() + ptrdiff_t(keepFrom));
        windowStart += keepFrom;
    };
    constexpr int64_t kBlock = int64_t(1) << 20;
    for (const Piece& piece : now) {
        for (int64_t done = 0; done < piece.length && int64_t(at.size()) < r.count;) {
            int64_t k = std::min(kBlock, piece.length - done);
            size_t old = window.size();
            window.resize(old + size_t(k));
            // The base is asked for only when the search gets to a piece of it, so occurrences
            // that all lie in added bytes before that need no base.
            if (piece.source == 0) {
                if (!baseKnown || !readBase(piece.offset + done, k, window.data() + old)) {
                    readable = false;
                    break;
                }
            } else {
                memcpy(window.data() + old, added.data() + piece.offset + done, size_t(k));
            }
            done += k;
            search();
        }
        if (!readable) return Result::NeedsBase;
        if (int64_t(at.size()) == r.count) break;
    }
    if (int64_t(at.size()) != r.count) return Result::Damaged;

    // The result: the pieces between the occurrences, the replacement for
    // each but the last. Its bytes are added once and shared, which the
    // checkpoint after the pass keeps from being changed where they lie.
    int64_t with = AddBytes(r.bytes, m);
    std::vector<Piece> made;
    size_t i = 0;        // the piece of `now` that holds position `pos`
    int64_t within = 0;  // and where in it
    int64_t pos = 0;
    // Copies descriptions only, cutting pieces at the range's ends. It shares `i`, `within` and
    // `pos` with `skip`, so both only go forward, which the rising order of `at` allows.
    auto take = [&](int64_t until) {  // the pieces from pos to until
        while (pos < until) {
            const Piece& p = now[i];
            int64_t k = std::min(p.length - within, until - pos);
            made.push_back(Piece{p.source, p.offset + within, k});
            pos += k;
            within += k;
            if (within == p.length) {
                i++;
                within = 0;
            }
        }
    };
    auto skip = [&](int64_t count) {
        for (pos += count; count > 0;) {
            int64_t k = std::min(now[i].length - within, count);
            count -= k;
            within += k;
            if (within == now[i].length) {
                i++;
                within = 0;
            }
        }
    };
    for (size_t k = 0; k + 1 < at.size(); k++) {
        take(at[k]);
        skip(n);
        // An empty replacement adds no piece, so that none has length 0.
        if (m > 0) made.push_back(Piece{1, with, m});
    }
    take(length);
    now.clear();

    chunks.clear();
    for (size_t k = 0; k < made.size() || chunks.empty(); k += kChunkPieces) {
        Chunk chunk;
        chunk.pieces.assign(made.begin() + ptrdiff_t(std::min(k, made.size())),
                            made.begin() + ptrdiff_t(std::min(k + kChunkPieces, made.size())));
        for (const Piece& p : chunk.pieces)
            chunk.length += p.length;
        chunks.push_back(std::move(chunk));
    }
    length += (r.count - 1) * (m - n);
    // The inverses kept so far hold positions of the old layout, so they must go; a later Rewind
    // returns to just after the replacement.
    Checkpoint();
    return Result::Applied;
}
