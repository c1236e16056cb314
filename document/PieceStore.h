#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Store.h"

class FileSource;
class HEData;
class NodeArena;
class ResultPieces;

// The document as a sequence of pieces: runs of the original bytes and runs
// of bytes added since (typed, pasted, replaced). An edit splits pieces and
// inserts one; the original bytes are never moved or copied, so an edit costs
// O(log pieces + bytes inserted) at any document size. The pieces sit in a
// persistent balanced tree (a treap whose nodes are never changed once
// made, ordered by position, keyed by the bytes of each subtree): the
// checkpoint is the root kept aside, and Rewind puts it back exactly.
//
// The original is either a block in memory or a file read on demand
// (FileSource). Added bytes go to append-only blocks that live as long as
// the store. Const operations may run on two threads at once while no edit
// runs.
class PieceStore : public Store {
public:
    // Longest document; far more than any file system holds, small enough
    // that sums of positions never overflow.
    static constexpr int64_t kMaxLength = int64_t(1) << 60;

    // Over `length` bytes in memory, taken over (malloc'd; freed with free).
    PieceStore(unsigned char* original, int64_t length);
    // Over a file read on demand.
    explicit PieceStore(std::unique_ptr<FileSource> file);
    // Takes over an HEData's block and its checkpoint, moving no byte: the
    // document and Rewind stay as they were. `data` is left empty.
    explicit PieceStore(HEData& data);
    ~PieceStore() override;

    // Memory one piece costs in the tree, for choosing how Replace All
    // builds its result.
    static constexpr int64_t kPieceCost = 64;
    // How often a scan reports its progress, in bytes of the document.
    static constexpr int64_t kScanReportStep = int64_t(1) << 20;
    PieceStore(const PieceStore&) = delete;
    PieceStore& operator=(const PieceStore&) = delete;

    int64_t Length() const override;
    int64_t MaxLength() const override { return kMaxLength; }
    int Read(int64_t pos, int64_t count, unsigned char* out) const override;
    const unsigned char* Run(int64_t pos, int64_t* count) const override;
    bool NextHole(int64_t pos, int64_t limit, int64_t least, int64_t* start, int64_t* end) const override;
    int Insert(int64_t pos, const unsigned char* bytes, int64_t count) override;
    int Delete(int64_t pos, int64_t count) override;
    int Overwrite(int64_t pos, unsigned char byte) override;
    int Reserve(int64_t count) override;
    int64_t InsertHex(int64_t pos, const char* text) override;
    int64_t InsertHex(int64_t pos, const char* text, size_t size) override;
    void Checkpoint() override;
    void Rewind() override;
    int PrepareReplaceAll(const Replacement& r, int64_t limit, int64_t* count) override;
    int ScanReplaceAll(const Replacement& r, int64_t limit, int64_t* count,
                       const std::function<bool(int64_t)>& progress) override;
    int MakeRoomForReplaceAll(const Replacement& r, int64_t limit, int64_t* count) override;
    void ReplaceAllButLast(const Replacement& r, int64_t count, const std::function<void(int64_t)>& each) override;
    int FillReplaceAll(const Replacement& r, int64_t count, const std::function<bool(int64_t)>& progress) override;
    void CancelReplaceAll() override;

    // A run of the document: `length` bytes at `mem` in memory, or, with a
    // null `mem`, at offset `offset` of the file. Added bytes carry in
    // `offset` their place in the order of adding (for in-place changes of
    // bytes added since the checkpoint); original bytes in memory carry -1.
    struct Piece {
        const unsigned char* mem;
        int64_t offset;
        int64_t length;

        // `count` bytes of the run from its byte `from` on.
        Piece Part(int64_t from, int64_t count) const {
            Piece part = *this;
            if (part.mem) part.mem += from;
            if (part.offset >= 0) part.offset += from;
            part.length = count;
            return part;
        }
    };
    // The pieces in order; a save walks them.
    std::vector<Piece> Pieces() const;
    // How many pieces the document is made of.
    int64_t PieceCount() const;
    // The file read on demand, or null.
    const FileSource* File() const { return file.get(); }

    struct Node;
    // A counted reference to a node: the document and its checkpoint share
    // every node they have in common.
    class NodeRef {
    public:
        NodeRef() = default;
        explicit NodeRef(Node* fresh);
        NodeRef(const NodeRef& other);
        // Takes over a reference the node already counts (one made in a
        // NodeArena, counted from its birth).
        static NodeRef Adopt(Node* counted);
        NodeRef(NodeRef&& other) noexcept : node(other.node) { other.node = nullptr; }
        NodeRef& operator=(NodeRef other) noexcept {
            std::swap(node, other.node);
            return *this;
        }
        ~NodeRef();
        const Node* get() const { return node; }
        const Node* operator->() const { return node; }
        explicit operator bool() const { return node != nullptr; }

    private:
        Node* node = nullptr;
    };

private:
    // Room for `count` more added bytes in the last block; false when memory
    // runs out.
    bool MakeRoom(int64_t count);
    // Appends to the added bytes (room made); returns the piece that holds them.
    Piece Add(const unsigned char* bytes, int64_t count);
    // Inserts the piece at `pos` (0..length), joining it to the piece before
    // when it continues it.
    void InsertPiece(int64_t pos, const Piece& piece);
    void ReadPiece(const Piece& piece, int64_t from, int64_t count, unsigned char* out, bool* ok) const;

    struct Block;
    NodeRef root;
    NodeRef checkpoint;
    int64_t checkpointAdded = 0;  // added bytes at the checkpoint; those after it belong to the document alone
    int64_t added = 0;            // added bytes so far
    std::vector<Block> blocks;    // the added bytes, and memory taken over
    std::unique_ptr<FileSource> file;
    uint32_t seed = 0x9E3779B9u;  // the treap's priorities
    // Replace All's occurrences, from Prepare to the pass.
    std::vector<int64_t> occurrences;
    Piece replacement{nullptr, -1, 0};
    // Where matches are so many that their pieces would cost more than the
    // result's bytes, the result is written into one block instead.
    unsigned char* flat = nullptr;  // owned until the pass hands it to blocks
    int64_t flatFilled = -1;        // the result's length once FillReplaceAll wrote it
    // Otherwise the pieces before the pass, and the nodes of the result's
    // `resultPieces` pieces, had before the pass so that it cannot fail.
    std::vector<Piece> passPieces;
    std::unique_ptr<NodeArena> arena;
    int64_t resultPieces = 0;
    // Takes passPieces, resultPieces and the arena for the pass; false when
    // memory runs out.
    bool PrepareResultPieces(int64_t count, int64_t n, int64_t m, int64_t available);
    void DropReplaceAllRoom();
    // The pass's ends that touch the tree and the blocks.
    void ReserveBlock();
    void PutResultBlock(unsigned char* bytes, int64_t length);  // taken over (malloc'd)
    void PutResultPieces(ResultPieces& pieces, int64_t count, NodeArena& nodes);
    static size_t NodeSize();
};
