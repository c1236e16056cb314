#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Where a document's bytes live: one implementation keeps them in one block
// of memory (HEDataStore), another as pieces of the file and of what was
// typed (PieceStore). Document holds one and gives the panes everything
// else (text forms, search) in terms of these few operations.
//
// Positions and counts are 64-bit. Operations that can refuse return 0 for
// success and -1 for a refused request; a refusal changes nothing. Const
// operations may run on two threads at once while no edit runs.
class Store {
public:
    virtual ~Store() = default;

    virtual int64_t Length() const = 0;
    // The longest document this store can hold; edits past it are refused.
    virtual int64_t MaxLength() const = 0;

    // Copies `count` bytes at `pos` to `out`; -1 for a range outside the
    // document or bytes that cannot be read (a file read on demand).
    virtual int Read(int64_t pos, int64_t count, unsigned char* out) const = 0;
    // The bytes from `pos` on that lie together in memory: their address,
    // and in *count how many (at least one), valid until the next edit.
    // Null when the bytes at `pos` are not in memory; Read them then.
    virtual const unsigned char* Run(int64_t pos, int64_t* count) const = 0;

    // The first run of at least `least` bytes at or after `pos`, ending by
    // `limit`, that is known to hold zeros without reading it (a hole of a
    // sparse file read on demand): [*start, *end). False when there is none.
    virtual bool NextHole(int64_t pos, int64_t limit, int64_t least, int64_t* start, int64_t* end) const {
        (void)pos, (void)limit, (void)least, (void)start, (void)end;
        return false;
    }

    virtual int Insert(int64_t pos, const unsigned char* bytes, int64_t count) = 0;
    virtual int Delete(int64_t pos, int64_t count) = 0;
    // Changes the byte at `pos` (the second digit of a typed byte).
    virtual int Overwrite(int64_t pos, unsigned char byte) = 0;
    // Makes sure that inserting `count` bytes next needs no memory.
    virtual int Reserve(int64_t count) = 0;
    // Inserts the bytes the hex digits of `text` spell (either case, all
    // else skipped, an odd count with a leading 0) and returns how many; 0
    // when there are none or memory runs out, nothing inserted. The first
    // reads up to a NUL, the second `size` characters, a NUL among them
    // skipped like any other character that is no digit.
    virtual int64_t InsertHex(int64_t pos, const char* text) = 0;
    virtual int64_t InsertHex(int64_t pos, const char* text, size_t size) = 0;

    // The checkpoint Undo returns to, and the return.
    virtual void Checkpoint() = 0;
    virtual void Rewind() = 0;

    // Replace All: every occurrence of find[0, n) from the start, each
    // search starting after the previous match (none overlap), becomes
    // with[0, m). Prepare counts them (up to `limit`, which a caller sets
    // where more could not fit) and takes whatever memory the pass needs,
    // -1 when it cannot; then ReplaceAllButLast replaces all but the last
    // of the `count` occurrences, which cannot fail, calling `each` with
    // the original position of every occurrence in order (the last too).
    // The pass keeps nothing for Rewind except what a checkpoint after it
    // would: the caller takes a checkpoint before its next edit.
    struct Replacement {
        const unsigned char* find;
        int32_t n;
        const unsigned char* with;
        int32_t m;
    };
    // This store's bytes and checkpoint handed to a piece store, for a
    // document about to grow past MaxLength; null when this is one already
    // or memory runs out (then this store is unchanged).
    virtual std::unique_ptr<Store> MoveToPieces() { return nullptr; }

    virtual int PrepareReplaceAll(const Replacement& r, int64_t limit, int64_t* count) = 0;
    virtual void ReplaceAllButLast(const Replacement& r, int64_t count, const std::function<void(int64_t)>& each) = 0;
    // Prepare in two steps, for a caller that scans on another thread:
    // ScanReplaceAll only reads the bytes, so it may run while the window's
    // thread draws them (`progress`, if set, hears the position reached;
    // false from it stops the scan with -1); MakeRoomForReplaceAll then
    // takes the memory, on the window's thread, with the count the scan
    // gave. A store that does not split them scans in the second step.
    virtual int ScanReplaceAll(const Replacement&, int64_t, int64_t* count, const std::function<bool(int64_t)>&) {
        *count = 0;
        return 0;
    }
    virtual int MakeRoomForReplaceAll(const Replacement& r, int64_t limit, int64_t* count) {
        return PrepareReplaceAll(r, limit, count);
    }
    // Between MakeRoomForReplaceAll and ReplaceAllButLast, on another
    // thread while the window's makes no edit: the part of the pass that
    // only reads the bytes, written where nothing reads yet, so that the
    // pass then only puts the result in place. `progress` as for the scan;
    // -1 when it stops it, and the caller then drops the Replace All with
    // CancelReplaceAll. A store that cannot do it ahead does nothing.
    virtual int FillReplaceAll(const Replacement&, int64_t, const std::function<bool(int64_t)>&) { return 0; }
    // Lets go of what Prepare took when the pass will not run.
    virtual void CancelReplaceAll() {}
};
