// Replays a journal's changes on the document they were made to, without
// touching its bytes: the result is a list of pieces (runs of the document
// as read and of the bytes the changes brought), kept in chunks so that a
// change costs about the square root of the pieces, never the document's
// size. Undo follows the document's own rules: a checkpoint is where Undo
// returns, and the changes since it are kept as their inverses. Replace All
// is the one change that reads the document, up to its last occurrence, a
// block at a time. Then the result is copied out once, or walked as runs to
// be built on the document as it is read (a file read on demand).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JournalFormat.h"

class JournalReplay {
public:
    // Reads `count` bytes of the document the changes start from, at `pos`,
    // into `out`; false when it cannot.
    using BaseReader = std::function<bool(int64_t pos, int64_t count, unsigned char* out)>;
    // The changes start from `baseLength` bytes read through `readBase`; an
    // empty reader when they are not at hand (the file has changed since):
    // then the replay goes only as far as no byte of them is needed.
    JournalReplay(BaseReader readBase, int64_t baseLength);
    // The same over bytes in memory.
    JournalReplay(const unsigned char* base, int64_t baseLength);
    ~JournalReplay();

    enum class Result {
        Applied,
        Damaged,    // the change does not fit the document: the journal is not to be used
        NeedsBase,  // a Replace All over bytes of a base that is not at hand
    };
    Result Apply(const JournalFormat::Record& record);
    // Applies the records from the last Revert on (before it, nothing counts).
    Result ApplyAll(const std::vector<JournalFormat::Record>& records);

    int64_t Length() const { return length; }
    // Whether some byte of the result is a byte of the base.
    bool NeedsBase() const;
    // Writes the Length() bytes of the result; false when the base could not be read.
    bool CopyTo(unsigned char* out) const;

    // One run of the result: `length` bytes of the base from `baseOffset`
    // on, or (baseOffset -1) `length` bytes at `bytes`, valid as long as
    // this replay.
    struct Run {
        int64_t baseOffset;
        const unsigned char* bytes;
        int64_t length;
    };
    // Calls `each` for the runs of the result in order, until it returns
    // false; costs the pieces, never a byte of the base. Runs of the base
    // come in rising order of offset and never overlap.
    void ForEachRun(const std::function<bool(const Run&)>& each) const;

    // One step from the base to the result: `removed` bytes at `at` go,
    // then `inserted` bytes from `bytes` come there (valid as long as this
    // replay). Applied in order, the steps make the result from the base.
    struct Edit {
        int64_t at;
        int64_t removed;
        const unsigned char* bytes;
        int64_t inserted;
    };
    // The steps that make the result from the first `baseLength` bytes of
    // the base (0 when the result holds none of them), for a document that
    // holds the base already: as many as the runs, each costing only the
    // bytes it inserts. False when a run of the base lies past baseLength.
    bool EditsFrom(int64_t baseLength, std::vector<Edit>* edits) const;

    // Where replaying starts: just after the last Revert, or 0.
    static size_t StartOf(const std::vector<JournalFormat::Record>& records);
    // The length the records leave a document of `baseLength` bytes at,
    // without replaying them; false when they do not fit it.
    static bool LengthAfter(const std::vector<JournalFormat::Record>& records, int64_t baseLength, int64_t* result);

private:
    struct Piece {
        uint32_t source;  // 0: the base, 1: added bytes
        int64_t offset;
        int64_t length;
    };
    struct Chunk {
        std::vector<Piece> pieces;
        int64_t length = 0;
    };
    struct Inverse {
        bool reinsert;  // true: put `pieces` back at `position`; false: remove `length` bytes there
        int64_t position;
        int64_t length;
        std::vector<Piece> pieces;
    };

    void InsertPieces(int64_t position, const std::vector<Piece>& pieces);
    std::vector<Piece> RemoveRange(int64_t position, int64_t count);
    // Makes a piece start at `position`; returns its chunk and index there
    // (index == the chunk's size at the very end).
    void SplitAt(int64_t position, size_t* chunk, size_t* index);
    void SplitChunkIfLarge(size_t chunk);
    const Piece* PieceAt(int64_t position, int64_t* within);
    void Checkpoint();
    void Rewind();
    Result ReplaceAll(const JournalFormat::Record& record);
    int64_t AddBytes(const unsigned char* bytes, int64_t count);
    void ResetTo(int64_t count);

    BaseReader readBase;
    bool baseKnown;
    int64_t length = 0;
    std::vector<Chunk> chunks;
    std::vector<unsigned char> added;  // source 1
    int64_t addedAtCheckpoint = 0;     // added bytes from here on are newer than the checkpoint
    std::vector<Inverse> sinceCheckpoint;
};
