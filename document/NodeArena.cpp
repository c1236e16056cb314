#include "NodeArena.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <system_error>
#include <sys/mman.h>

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
    if (chunkCount >= kMapAheadChunks) {
        try {
            NodeArena* self = arena.get();
            arena->mapper = std::thread([self] { self->MapAhead(); });
        } catch (const std::system_error&) {
            // No thread: the pass maps its pages itself.
        }
    }
    return arena;
}

void NodeArena::MapAhead() {
#ifdef MADV_POPULATE_WRITE
    // Never the chunk being filled: both would wait on the same pages.
    for (size_t i = 1; i < chunks.size() && !stop.load(std::memory_order_relaxed); i++) {
        size_t at = filling.load(std::memory_order_relaxed);
        if (i <= at) i = at + 1;
        if (i >= chunks.size()) break;
        // Older kernels lack it: the pass then maps its pages itself.
        if (madvise(chunks[i], kChunkBytes, MADV_POPULATE_WRITE) != 0) break;
    }
#endif
}

NodeArena::~NodeArena() {
    stop.store(true, std::memory_order_relaxed);
    if (mapper.joinable()) mapper.join();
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
        filling.store(current, std::memory_order_relaxed);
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
