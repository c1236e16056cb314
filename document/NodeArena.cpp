#include "NodeArena.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The chunk's header; its objects follow it.
struct NodeArena::Chunk {
    // Objects alive in the chunk, plus kHeld while the arena holds it: an
    // object released before the arena is gone never brings it to zero.
    std::atomic<int64_t> live{kHeld};
    static constexpr int64_t kHeld = int64_t(1) << 62;
};

namespace {

constexpr size_t kHeader = (sizeof(std::atomic<int64_t>) + 15) / 16 * 16;

size_t Rounded(size_t objectSize) { return (objectSize + 7) / 8 * 8; }

size_t PerChunk(size_t objectSize) { return (NodeArena::kChunkBytes - kHeader) / Rounded(objectSize); }

size_t ChunksFor(size_t objectSize, int64_t count) {
    size_t perChunk = PerChunk(objectSize);
    return perChunk == 0 || count < 0 ? 0 : (size_t(count) + perChunk - 1) / perChunk;
}

}  // namespace

int64_t NodeArena::BytesFor(size_t objectSize, int64_t count) {
    return int64_t(ChunksFor(objectSize, count) * kChunkBytes);
}

std::unique_ptr<NodeArena> NodeArena::Make(size_t objectSize, int64_t count) {
    static_assert(sizeof(Chunk) <= kHeader);
    if (count < 0 || PerChunk(objectSize) == 0) return nullptr;
    size_t chunkCount = ChunksFor(objectSize, count);
    std::unique_ptr<NodeArena> arena(new (std::nothrow) NodeArena(Rounded(objectSize), PerChunk(objectSize)));
    if (!arena) return nullptr;
    try {
        arena->chunks.reserve(chunkCount);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (size_t i = 0; i < chunkCount; i++) {
        void* memory = aligned_alloc(kChunkBytes, kChunkBytes);
        if (memory == nullptr) return nullptr;  // the arena frees those made
        arena->chunks.push_back(new (memory) Chunk);
    }
    if (!arena->chunks.empty()) arena->cursor = reinterpret_cast<unsigned char*>(arena->chunks[0]) + kHeader;
    return arena;
}

NodeArena::~NodeArena() {
    for (size_t i = 0; i < chunks.size(); i++) {
        int64_t made = i < current ? int64_t(perChunk) : i == current ? int64_t(handedOut) : 0;
        // Lets go of the arena's hold, counting the objects it handed out.
        int64_t drop = Chunk::kHeld - made;
        if (chunks[i]->live.fetch_sub(drop, std::memory_order_acq_rel) == drop) {
            chunks[i]->~Chunk();
            free(chunks[i]);
        }
    }
}

void* NodeArena::Next() {
    if (handedOut == perChunk) {
        current++;
        handedOut = 0;
        cursor = reinterpret_cast<unsigned char*>(chunks[current]) + kHeader;
    }
    void* object = cursor;
    cursor += size;
    handedOut++;
    return object;
}

void NodeArena::Release(void* object) {
    auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(object) & ~uintptr_t(kChunkBytes - 1));
    if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        chunk->~Chunk();
        free(chunk);
    }
}
