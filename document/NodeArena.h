#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// Memory for the many same-sized objects a tree built in one pass is made
// of, taken before the pass and handed out in order: one allocation per
// chunk of thousands of objects instead of one per object, so the pass
// itself cannot run out of memory and does no allocator work.
//
// Chunks are aligned to their size, so an object finds its chunk from its
// own address and needs no pointer back. Each chunk counts the objects
// still alive in it and goes back to the system with the last one; until
// the arena is gone, it also holds every chunk itself.
//
// Fresh memory costs more to map (a page fault and a zeroed page every
// 4 KiB) than the pass costs to fill it, so a large arena has its pages
// mapped on a helper thread, a chunk ahead of the objects handed out.
class NodeArena {
public:
    static constexpr size_t kChunkBytes = size_t(1) << 20;

    // Room for `count` objects of `objectSize` bytes (well under a chunk);
    // null when memory runs out.
    static std::unique_ptr<NodeArena> Make(size_t objectSize, int64_t count);
    // What Make takes for `count` objects of `objectSize` bytes.
    static int64_t BytesFor(size_t objectSize, int64_t count);
    // The chunks no object is alive in go back now; the others with their
    // last object.
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Room for the next object: at most `count` calls, on one thread.
    void* Next();
    // Arenas of at least this many chunks are mapped ahead.
    static constexpr size_t kMapAheadChunks = 4;
    // For each object handed out, once it is destroyed; any thread.
    static void Release(void* object);

private:
    struct Chunk;
    NodeArena(size_t objectSize, size_t objectsPerChunk) : size(objectSize), perChunk(objectsPerChunk) {}
    // The helper: maps the chunks after the one being filled, in order.
    void MapAhead();

    size_t size;
    size_t perChunk;
    std::vector<Chunk*> chunks;
    size_t current = 0;    // the chunk handing out objects
    size_t handedOut = 0;  // objects handed out of it
    unsigned char* cursor = nullptr;
    std::atomic<size_t> filling{0};  // `current`, for the helper
    std::atomic<bool> stop{false};
    std::thread mapper;
};
