#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Store.h"

// One open document as the panes, the window and the panels see it: its
// length, its bytes and their hex and character text forms, the edits, the
// checkpoint Undo returns to, and search. The bytes themselves live in a
// Store; nothing outside a store writes them.
//
// Positions and counts are 64-bit. Operations that can refuse return 0 for
// success and -1 for a refused request; a refusal changes nothing. A
// document belongs to one window: edits run on its thread, and const
// operations may also run on one other thread while the window's thread
// makes no edit.
class Document {
public:
    // Told of every change of the bytes once it is made (the window's
    // recovery journal). A revert (Replace) is not a change it is told of.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void Inserted(int64_t pos, const unsigned char* bytes, int64_t count) = 0;
        virtual void Deleted(int64_t pos, int64_t count) = 0;
        virtual void Overwritten(int64_t pos, unsigned char byte) = 0;
        virtual void CheckpointTaken() = 0;
        virtual void Rewound() = 0;
        // All but the last of `count` occurrences replaced (ReplaceAllButLast).
        virtual void ReplacedAllButLast(const Store::Replacement& r, int64_t count) = 0;
    };

    explicit Document(std::unique_ptr<Store> store);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // An empty document, or one of `count` bytes copied from `bytes`, in
    // memory. Null when memory runs out.
    static std::unique_ptr<Document> InMemory(const unsigned char* bytes, int64_t count);
    // The same as a store, for Replace.
    static std::unique_ptr<Store> InMemoryStore(const unsigned char* bytes, int64_t count);

    int64_t Length() const { return store->Length(); }
    // The longest document edits may make; longer results are refused.
    int64_t MaxLength() const;
    // Whether a document of `removed` bytes fewer and `inserted` bytes more
    // stays within MaxLength.
    bool HasRoomFor(int64_t removed, int64_t inserted) const;

    // Bytes per group in the hex text form: 1, 2 or 4; starts at 2.
    int32_t Spacing() const { return spacing; }
    void SetSpacing(int32_t bytesPerGroup) { spacing = bytesPerGroup; }

    int Read(int64_t pos, int64_t count, unsigned char* out) const { return store->Read(pos, count, out); }
    // The byte at `pos`, which must lie inside the document (0 if unreadable).
    unsigned char ByteAt(int64_t pos) const;

    // Hex text form: two upper-case digits per byte, a space after each byte
    // whose position p has p % spacing == spacing - 1. `out` needs
    // HexStringSize(pos, count) + 1 characters; the range is cut at the end.
    int GetHexString(int64_t pos, int64_t count, unsigned char* out) const;
    int64_t HexStringSize(int64_t pos, int64_t count) const;
    // Character form for the text column: bytes below 0x20 become '.', a
    // UTF-8 lead byte 0xC0-0xEF carries its one or two following bytes with
    // it (even past the range, never past the document). `out` needs
    // count + 3 bytes.
    int GetBytesString(int64_t pos, int64_t count, unsigned char* out) const;

    int Insert(int64_t pos, const unsigned char* bytes, int64_t count);
    int Delete(int64_t pos, int64_t count);
    int Overwrite(int64_t pos, unsigned char byte);
    int Reserve(int64_t count);
    // Inserts the bytes the hex digits of text[0, size) spell (either case,
    // everything else skipped, an odd count with a leading 0); returns how
    // many, 0 when there are none or memory runs out (nothing inserted).
    int64_t InsertHexString(int64_t pos, const char* text, size_t size);
    int64_t InsertHexString(int64_t pos, const char* text);

    void MakeBackup() {
        store->Checkpoint();
        if (observer != nullptr) observer->CheckpointTaken();
    }
    void Rewind() {
        store->Rewind();
        if (observer != nullptr) observer->Rewound();
    }
    // Replaces the whole document and its checkpoint (a revert); the
    // grouping stays. -1, document unchanged, when `replacement` is null.
    int Replace(std::unique_ptr<Store> replacement);

    // Forward search for the lowest match at or after `start`; with `wrap`,
    // failing that, the lowest match before it (which may straddle
    // `start`). An empty pattern is never found. On 0 the match is
    // [*foundStart, *foundEnd); on -1 neither is written. FindBytes reads
    // only the bytes from `start` on (before it too with `wrap`).
    // With `progress`, the search goes `step` starting positions at a time
    // (each piece reads n - 1 bytes past its last start, so no match is
    // missed), in the same order, calling progress(positions searched so
    // far) between pieces: a stop can come within a piece's time on any
    // size. False from it ends the search with -1.
    using SearchProgress = std::function<bool(int64_t searched)>;
    static constexpr int64_t kFindStep = int64_t(16) << 20;
    int FindBytes(int64_t start, const unsigned char* pattern, int32_t n, bool wrap, int64_t* foundStart,
                  int64_t* foundEnd, const SearchProgress& progress = {}, int64_t step = kFindStep) const;
    int FindString(int64_t start, const char* pattern, bool wrap, int64_t* foundStart, int64_t* foundEnd,
                   const SearchProgress& progress = {}) const;
    int FindHexString(int64_t start, const char* pattern, bool wrap, int64_t* foundStart, int64_t* foundEnd,
                      const SearchProgress& progress = {}) const;
    // Non-overlapping occurrences from the start, counted up to `limit`.
    int64_t CountBytes(const unsigned char* pattern, int32_t n, int64_t limit) const;

    // Replace All's pass (see Store::Replacement).
    int PrepareReplaceAll(const Store::Replacement& r, int64_t limit, int64_t* count);
    // The same in two steps (see Store::ScanReplaceAll): the scan may run on
    // another thread while the window's makes no edit; making room may move
    // the document to pieces first (then it scans again).
    int ScanReplaceAll(const Store::Replacement& r, int64_t limit, int64_t* count,
                       const std::function<bool(int64_t)>& progress) {
        return store->ScanReplaceAll(r, limit, count, progress);
    }
    int MakeRoomForReplaceAll(const Store::Replacement& r, int64_t limit, int64_t* count);
    // See Store::FillReplaceAll: may run on another thread while the
    // window's makes no edit.
    int FillReplaceAll(const Store::Replacement& r, int64_t count, const std::function<bool(int64_t)>& progress) {
        return store->FillReplaceAll(r, count, progress);
    }
    void CancelReplaceAll() { store->CancelReplaceAll(); }
    void ReplaceAllButLast(const Store::Replacement& r, int64_t count, const std::function<void(int64_t)>& each) {
        store->ReplaceAllButLast(r, count, each);
        if (observer != nullptr) observer->ReplacedAllButLast(r, count);
    }
    // Not owned; null for none.
    void SetObserver(Observer* o) { observer = o; }
    Observer* GetObserver() const { return observer; }

    // Whether `bytes` more fit in the memory the machine has free: an
    // allocation the system grants on credit past it would end the process
    // once touched, so work that needs that much is refused instead.
    static bool MemoryFor(int64_t bytes);

    // The whole document when it lies in memory as one run (null for an
    // empty one, or when it does not), with its length in *count.
    const unsigned char* Contiguous(int64_t* count) const;

    const Store& Bytes() const { return *store; }

    // Moves the bytes and the checkpoint to a piece store (nothing is
    // copied), as an edit that would take the document past its store's
    // reach does first. False when that cannot be done.
    bool MoveToPieces();

private:
    // Whether the store can take `more` bytes, moving to a piece store
    // first when that is what it takes.
    bool MakeReach(int64_t more);
    // Tells the observer of the `count` bytes just inserted at `pos`.
    void TellInserted(int64_t pos, int64_t count);

    std::unique_ptr<Store> store;
    int32_t spacing = 2;
    Observer* observer = nullptr;
};
