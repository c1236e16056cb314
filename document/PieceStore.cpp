#include "PieceStore.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "FileSource.h"
#include "HEData.h"
#include "HexText.h"
#include "NodeArena.h"
#include "ResultPieces.h"
#include "StoreScan.h"

namespace {

// Added bytes go to blocks of at least this size; a larger insertion gets a
// block of its own size.
constexpr int64_t kBlockSize = int64_t(1) << 20;

}  // namespace

// One piece and the subtree below it. Never changed once made: edits make
// new nodes along one path and share the rest.
struct PieceStore::Node {
    // References to the node, and kInArena for a node made in a NodeArena
    // rather than with new. A node has a handful of references at most (its
    // parents in the document and in the checkpoint, and those of an edit
    // under way), far below the flag.
    std::atomic<int32_t> refs{0};
    uint32_t priority;
    Piece piece;
    int64_t size;  // bytes in this subtree
    NodeRef left, right;

    static constexpr int32_t kInArena = int32_t(1) << 30;

    Node(uint32_t p, const Piece& pc, NodeRef l, NodeRef r)
        : priority(p), piece(pc), size(pc.length), left(std::move(l)), right(std::move(r)) {
        if (left) size += left->size;
        if (right) size += right->size;
    }
};

PieceStore::NodeRef::NodeRef(Node* fresh) : node(fresh) {
    if (node) node->refs.fetch_add(1, std::memory_order_relaxed);
}

PieceStore::NodeRef::NodeRef(const NodeRef& other) : node(other.node) {
    if (node) node->refs.fetch_add(1, std::memory_order_relaxed);
}

PieceStore::NodeRef PieceStore::NodeRef::Adopt(Node* counted) {
    NodeRef ref;
    ref.node = counted;
    return ref;
}

PieceStore::NodeRef::~NodeRef() {
    if (!node) return;
    int32_t before = node->refs.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & ~Node::kInArena) != 1) return;
    if (before & Node::kInArena) {
        node->~Node();
        NodeArena::Release(node);
    } else {
        delete node;
    }
}

// Memory the store owns: a block of added bytes, or one taken over.
struct PieceStore::Block {
    struct Free {
        void operator()(unsigned char* p) const { free(p); }
    };
    std::unique_ptr<unsigned char[], Free> bytes;
    int64_t capacity = 0;  // 0: taken over, nothing is added to it
    int64_t used = 0;
};

namespace {

using Piece = PieceStore::Piece;
using NodeRef = PieceStore::NodeRef;
using Node = PieceStore::Node;

int64_t SizeOf(const NodeRef& t) { return t ? t->size : 0; }

NodeRef Make(uint32_t priority, const Piece& piece, NodeRef left, NodeRef right) {
    return NodeRef(new Node(priority, piece, std::move(left), std::move(right)));
}

// Splits t at byte `pos` into what lies before and after it, cutting the
// piece that holds it in two.
void Split(const NodeRef& t, int64_t pos, NodeRef* before, NodeRef* after) {
    if (!t) {
        *before = NodeRef();
        *after = NodeRef();
        return;
    }
    int64_t leftSize = SizeOf(t->left);
    int64_t pieceEnd = leftSize + t->piece.length;
    if (pos <= leftSize) {
        NodeRef rest;
        Split(t->left, pos, before, &rest);
        *after = Make(t->priority, t->piece, std::move(rest), t->right);
    } else if (pos >= pieceEnd) {
        NodeRef rest;
        Split(t->right, pos - pieceEnd, &rest, after);
        *before = Make(t->priority, t->piece, t->left, std::move(rest));
    } else {
        int64_t k = pos - leftSize;
        *before = Make(t->priority, t->piece.Part(0, k), t->left, NodeRef());
        *after = Make(t->priority, t->piece.Part(k, t->piece.length - k), NodeRef(), t->right);
    }
}

NodeRef Merge(const NodeRef& a, const NodeRef& b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority > b->priority) return Make(a->priority, a->piece, a->left, Merge(a->right, b));
    return Make(b->priority, b->piece, Merge(a, b->left), b->right);
}

// The last piece of t, or null.
const Piece* LastPiece(const NodeRef& t) {
    const Node* n = t.get();
    if (!n) return nullptr;
    while (n->right)
        n = n->right.get();
    return &n->piece;
}

// t with its last piece grown by `count` bytes.
NodeRef GrowLast(const NodeRef& t, int64_t count) {
    if (t->right) return Make(t->priority, t->piece, t->left, GrowLast(t->right, count));
    Piece p = t->piece;
    p.length += count;
    return Make(t->priority, p, t->left, NodeRef());
}

// The node holding byte `pos` (0 <= pos < size), and in *start where its
// piece starts.
const Node* Find(const NodeRef& t, int64_t pos, int64_t* start) {
    const Node* n = t.get();
    int64_t base = 0;
    while (n) {
        int64_t leftSize = SizeOf(n->left);
        if (pos < base + leftSize) {
            n = n->left.get();
        } else if (pos < base + leftSize + n->piece.length) {
            *start = base + leftSize;
            return n;
        } else {
            base += leftSize + n->piece.length;
            n = n->right.get();
        }
    }
    return nullptr;
}

// Calls visit(piece, start) for the pieces overlapping [from, to) in order;
// stops when it returns false.
template <typename Fn>
bool Visit(const NodeRef& t, int64_t base, int64_t from, int64_t to, Fn& visit) {
    if (!t || from >= base + t->size || to <= base) return true;
    int64_t leftSize = SizeOf(t->left);
    if (!Visit(t->left, base, from, to, visit)) return false;
    int64_t start = base + leftSize;
    if (from < start + t->piece.length && to > start && !visit(t->piece, start)) return false;
    return Visit(t->right, start + t->piece.length, from, to, visit);
}

// A balanced tree over pieces[lo, hi), its priorities falling with depth so
// that later edits keep it a treap.
NodeRef Build(const std::vector<Piece>& pieces, size_t lo, size_t hi, uint32_t priority) {
    if (lo >= hi) return NodeRef();
    size_t mid = lo + (hi - lo) / 2;
    uint32_t below = priority > 0 ? priority - 1 : 0;
    return Make(priority, pieces[mid], Build(pieces, lo, mid, below), Build(pieces, mid + 1, hi, below));
}

// A balanced tree over the next `count` pieces, shaped as Build shapes it,
// its nodes made in `arena` in one pass and counted once, from birth: no
// allocation and no atomic operation per node.
Node* BuildInArena(ResultPieces& pieces, int64_t count, uint32_t priority, NodeArena& arena) {
    if (count <= 0) return nullptr;
    int64_t leftCount = count / 2;
    uint32_t below = priority > 0 ? priority - 1 : 0;
    NodeRef left = NodeRef::Adopt(BuildInArena(pieces, leftCount, below, arena));
    Piece piece{nullptr, 0, 0};
    pieces.Next(&piece);
    NodeRef right = NodeRef::Adopt(BuildInArena(pieces, count - leftCount - 1, below, arena));
    Node* node = new (arena.Next()) Node(priority, piece, std::move(left), std::move(right));
    node->refs.store(Node::kInArena | 1, std::memory_order_relaxed);
    return node;
}

}  // namespace

PieceStore::PieceStore(unsigned char* original, int64_t length) {
    if (original == nullptr || length <= 0) {
        free(original);
        return;
    }
    Block block;
    block.bytes.reset(original);
    blocks.push_back(std::move(block));
    root = Make(seed, Piece{original, -1, length}, NodeRef(), NodeRef());
    checkpoint = root;
}

PieceStore::PieceStore(std::unique_ptr<FileSource> source) : file(std::move(source)) {
    if (file->Length() > 0) root = Make(seed, Piece{nullptr, 0, file->Length()}, NodeRef(), NodeRef());
    checkpoint = root;
}

PieceStore::PieceStore(HEData& data) {
    // Whatever can run out of memory is had first: once released, the bytes
    // belong to this store.
    blocks.reserve(data.SavedRuns() + 16);
    std::vector<Piece> snapshot;
    snapshot.reserve(data.SavedRuns() + 1);
    HEData::Handover h = data.Release();
    Block block;
    block.bytes.reset(h.block);
    blocks.push_back(std::move(block));
    if (h.length > 0) root = Make(seed, Piece{h.block, -1, h.length}, NodeRef(), NodeRef());
    // The checkpoint: the block's unchanged front, then the saved runs.
    if (h.unchanged > 0) snapshot.push_back(Piece{h.block, -1, h.unchanged});
    for (auto it = h.saved.rbegin(); it != h.saved.rend(); ++it) {
        Block saved;
        saved.bytes.reset(it->bytes);
        blocks.push_back(std::move(saved));
        snapshot.push_back(Piece{it->bytes, -1, it->count});
    }
    checkpoint = Build(snapshot, 0, snapshot.size(), UINT32_MAX);
}

PieceStore::~PieceStore() { free(flat); }

int64_t PieceStore::Length() const { return SizeOf(root); }

void PieceStore::ReadPiece(const Piece& piece, int64_t from, int64_t count, unsigned char* out, bool* ok) const {
    if (piece.mem != nullptr)
        memcpy(out, piece.mem + from, size_t(count));
    else if (file == nullptr || file->Read(piece.offset + from, count, out) != 0)
        *ok = false;
}

int PieceStore::Read(int64_t pos, int64_t count, unsigned char* out) const {
    int64_t length = Length();
    if (pos < 0 || count < 0 || pos > length || count > length - pos) return -1;
    if (count == 0) return 0;
    bool ok = true;
    int64_t end = pos + count;
    auto visit = [&](const Piece& piece, int64_t start) {
        int64_t from = pos > start ? pos - start : 0;
        int64_t to = end < start + piece.length ? end - start : piece.length;
        ReadPiece(piece, from, to - from, out + (start + from - pos), &ok);
        return ok;
    };
    Visit(root, 0, pos, end, visit);
    return ok ? 0 : -1;
}

bool PieceStore::NextHole(int64_t pos, int64_t limit, int64_t least, int64_t* start, int64_t* end) const {
    if (file == nullptr || pos >= limit) return false;
    int fd = file->Descriptor();
    bool found = false;
    // The file's holes inside the runs of the file, piece by piece.
    auto visit = [&](const Piece& piece, int64_t at) {
        if (piece.mem != nullptr) return true;
        int64_t from = pos > at ? pos - at : 0;
        int64_t until = limit - at < piece.length ? limit - at : piece.length;
        while (from < until) {
            off_t hole = lseek(fd, off_t(piece.offset + from), SEEK_HOLE);
            if (hole < 0) return true;
            int64_t h = int64_t(hole) - piece.offset;
            if (h >= until) return true;
            off_t data = lseek(fd, hole, SEEK_DATA);
            int64_t d = data < 0 ? piece.length : int64_t(data) - piece.offset;
            if (d > until) d = until;
            if (d - h >= least) {
                *start = at + h;
                *end = at + d;
                found = true;
                return false;
            }
            from = d;
        }
        return true;
    };
    Visit(root, 0, pos, limit, visit);
    return found;
}

const unsigned char* PieceStore::Run(int64_t pos, int64_t* count) const {
    int64_t start = 0;
    const Node* n = Find(root, pos, &start);
    if (n == nullptr || n->piece.mem == nullptr) return nullptr;
    *count = n->piece.length - (pos - start);
    return n->piece.mem + (pos - start);
}

bool PieceStore::MakeRoom(int64_t count) {
    if (!blocks.empty() && blocks.back().capacity - blocks.back().used >= count) return true;
    int64_t size = count > kBlockSize ? count : kBlockSize;
    if (HEData::failAllocation && HEData::failAllocation(size)) return false;
    Block block;
    block.bytes.reset(static_cast<unsigned char*>(malloc(size_t(size))));
    if (!block.bytes) return false;
    block.capacity = size;
    try {
        blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

PieceStore::Piece PieceStore::Add(const unsigned char* bytes, int64_t count) {
    Block& block = blocks.back();
    unsigned char* at = block.bytes.get() + block.used;
    if (bytes != nullptr) memcpy(at, bytes, size_t(count));
    block.used += count;
    Piece piece{at, added, count};
    added += count;
    return piece;
}

void PieceStore::InsertPiece(int64_t pos, const Piece& piece) {
    NodeRef before, after;
    Split(root, pos, &before, &after);
    // Typing adds one byte after another: each continues the piece before.
    const Piece* last = LastPiece(before);
    if (last != nullptr && last->mem != nullptr && last->offset >= 0 && last->mem + last->length == piece.mem &&
        last->offset + last->length == piece.offset) {
        root = Merge(GrowLast(before, piece.length), after);
        return;
    }
    seed = seed * 1664525u + 1013904223u;
    root = Merge(Merge(before, Make(seed >> 1, piece, NodeRef(), NodeRef())), after);
}

int PieceStore::Insert(int64_t pos, const unsigned char* bytes, int64_t count) {
    int64_t length = Length();
    if (pos < 0 || pos > length || count < 0 || count > kMaxLength - length) return -1;
    if (count == 0) return 0;
    // Bytes taken from this document's own blocks stay where they are: blocks
    // are never moved, and a new one is made beside them.
    if (!MakeRoom(count)) return -1;
    try {
        InsertPiece(pos, Add(bytes, count));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int PieceStore::Delete(int64_t pos, int64_t count) {
    int64_t length = Length();
    if (pos < 0 || count < 0 || pos > length || count > length - pos) return -1;
    if (count == 0) return 0;
    try {
        NodeRef before, rest, gone, after;
        Split(root, pos, &before, &rest);
        Split(rest, count, &gone, &after);
        root = Merge(before, after);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int PieceStore::Overwrite(int64_t pos, unsigned char byte) {
    int64_t start = 0;
    const Node* n = Find(root, pos, &start);
    if (n == nullptr) return -1;
    const Piece& p = n->piece;
    int64_t k = pos - start;
    // A byte added since the checkpoint belongs to the document alone (the
    // checkpoint never saw it): it changes in place, like the second digit
    // of a byte just typed.
    if (p.mem != nullptr && p.offset >= 0 && p.offset + k >= checkpointAdded) {
        const_cast<unsigned char*>(p.mem)[k] = byte;
        return 0;
    }
    if (!MakeRoom(1)) return -1;
    try {
        NodeRef before, rest, gone, after;
        Split(root, pos, &before, &rest);
        Split(rest, 1, &gone, &after);
        seed = seed * 1664525u + 1013904223u;
        root = Merge(Merge(before, Make(seed >> 1, Add(&byte, 1), NodeRef(), NodeRef())), after);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int PieceStore::Reserve(int64_t count) {
    if (count < 0 || count > kMaxLength - Length()) return -1;
    return count == 0 || MakeRoom(count) ? 0 : -1;
}

int64_t PieceStore::InsertHex(int64_t pos, const char* text) { return InsertHex(pos, text, strlen(text)); }

int64_t PieceStore::InsertHex(int64_t pos, const char* text, size_t size) {
    int64_t length = Length();
    if (pos < 0 || pos > length || size == 0) return 0;
    // Decoded straight into the added bytes: a pasted text needs no second
    // buffer. The limit holds for the bytes decoded, not for the most the
    // text could give: spaced text that exactly fills the room is taken.
    int64_t most = int64_t(size / 2 + 1);
    if (!MakeRoom(most)) return 0;
    Block& block = blocks.back();
    int64_t count = int64_t(HexText::Decode(block.bytes.get() + block.used, text, size));
    if (count == 0 || count > kMaxLength - length) return 0;
    try {
        InsertPiece(pos, Add(nullptr, count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

void PieceStore::Checkpoint() {
    checkpoint = root;
    checkpointAdded = added;
}

void PieceStore::Rewind() {
    root = checkpoint;
    // Bytes added since are unreachable now; later ones follow them.
    checkpointAdded = added;
}

std::vector<PieceStore::Piece> PieceStore::Pieces() const {
    std::vector<Piece> pieces;
    auto visit = [&](const Piece& piece, int64_t) {
        pieces.push_back(piece);
        return true;
    };
    Visit(root, 0, 0, Length(), visit);
    return pieces;
}

int64_t PieceStore::PieceCount() const {
    int64_t count = 0;
    auto visit = [&](const Piece&, int64_t) {
        count++;
        return true;
    };
    Visit(root, 0, 0, Length(), visit);
    return count;
}

void PieceStore::ReserveBlock() { blocks.reserve(blocks.size() + 1); }

void PieceStore::PutResultBlock(unsigned char* bytes, int64_t length) {
    Block block;
    block.bytes.reset(bytes);
    blocks.push_back(std::move(block));  // room reserved by ReserveBlock
    root = length > 0 ? Make(UINT32_MAX, Piece{bytes, -1, length}, NodeRef(), NodeRef()) : NodeRef();
}

void PieceStore::PutResultPieces(ResultPieces& pieces, int64_t count, NodeArena& nodes) {
    root = NodeRef::Adopt(BuildInArena(pieces, count, UINT32_MAX, nodes));
}

size_t PieceStore::NodeSize() { return sizeof(Node); }
