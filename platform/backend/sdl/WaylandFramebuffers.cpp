/*
 * Copies finished frames into shared-memory buffers and attaches them to surfaces that the caller
 * owns. Open binds wl_shm through a private queue; Present then takes an idle buffer from the
 * surface's list or makes one, fills it, marks it busy and commits it. The busy flag is cleared by
 * the compositor's release event, which is noticed only while the queue is dispatched, in Dispatch
 * or during a round trip. There are no locks, so the calls belong on one thread.
 */
#include "WaylandFramebuffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "WaylandQueue.h"

namespace platform::sdl {

namespace {

// Buffers a surface may have in flight: the compositor holds one while it
// shows it, and releases it once it has the next.
constexpr size_t kMaxBuffers = 3;

// Each member starts in a state the destructor recognises as absent, so Make can give up at any
// step and drop a half-built Buffer. The listener holds its address, which is why lists keep it
// behind unique_ptr: growing a vector must not move it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = MAP_FAILED;
    size_t size = 0;
    int32 width = 0, height = 0;
    bool busy = false;  // the compositor has it

    ~Buffer() {
        if (buffer) wl_buffer_destroy(buffer);
        if (data != MAP_FAILED) munmap(data, size);
    }
};

const wl_buffer_listener bufferListener = {
    [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; },
};

}  // namespace

struct WaylandFramebuffers::Impl {
    std::unique_ptr<WaylandQueue> queue;
    wl_shm* shm = nullptr;
    std::map<wl_surface*, std::vector<std::unique_ptr<Buffer>>> buffers;

    std::unique_ptr<Buffer> Make(int32 width, int32 height);
    Buffer* FreeBuffer(wl_surface* surface, int32 width, int32 height);
    void Destroy();
};

std::unique_ptr<Buffer> WaylandFramebuffers::Impl::Make(int32 width, int32 height) {
    auto b = std::make_unique<Buffer>();
    b->width = width;
    b->height = height;
    // Four bytes a pixel, rows without padding: 800 by 600 gives 1,920,000 bytes.
    b->size = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("tarnwicket-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // A new memfd is empty; it needs its length before use, since touching mapped pages beyond the
    // end of the file raises SIGBUS.
    if (ftruncate(fd, off_t(b->size)) != 0) {
        close(fd);
        return nullptr;
    }
    b->data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (b->data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(b->size));
    // Opaque: the frames carry no transparency.
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory alive, and our mapping does not depend on the
    // descriptor, so both can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    if (!b->buffer) return nullptr;
    wl_buffer_add_listener(b->buffer, &bufferListener, b.get());
    return b;
}

Buffer* WaylandFramebuffers::Impl::FreeBuffer(wl_surface* surface, int32 width, int32 height) {
    auto& list = buffers[surface];
    // Buffers of another size are of no more use once free.
    std::erase_if(
        list, [&](const std::unique_ptr<Buffer>& b) { return !b->busy && (b->width != width || b->height != height); });
    for (int round = 0;; round++) {
        for (auto& b : list)
            if (!b->busy) return b.get();
        // With three buffers busy, rounds 0 to 2 each spend a round trip; at round 3 the wait ends
        // and a fourth is made. kMaxBuffers is thus where waiting starts, not a hard limit.
        if (list.size() < kMaxBuffers || round >= 3) break;
        // All in use: the compositor releases one as soon as it has the next.
        if (queue->Roundtrip() < 0) break;
    }
    std::unique_ptr<Buffer> made = Make(width, height);
    if (!made) return nullptr;
    list.push_back(std::move(made));
    return list.back().get();
}

std::unique_ptr<WaylandFramebuffers> WaylandFramebuffers::Open(wl_display* display) {
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    Impl& s = *impl;
    // The handler keeps a reference to the Impl, which stays valid when the unique_ptr is moved
    // later: the object itself does not move.
    s.queue = std::make_unique<WaylandQueue>(
        display, [&s](wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            if (std::strcmp(interface, wl_shm_interface.name) == 0 && !s.shm)
                s.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        });
    s.queue->Roundtrip();
    if (!s.shm) {
        s.Destroy();
        return nullptr;
    }
    return std::unique_ptr<WaylandFramebuffers>(new WaylandFramebuffers(std::move(impl)));
}

WaylandFramebuffers::WaylandFramebuffers(std::unique_ptr<Impl> state) : impl(std::move(state)) {}

WaylandFramebuffers::~WaylandFramebuffers() { impl->Destroy(); }

void WaylandFramebuffers::Impl::Destroy() {
    // The buffers and wl_shm are proxies on the queue, so they are destroyed before it.
    buffers.clear();
    if (shm) wl_shm_destroy(shm);
    queue.reset();
}

void WaylandFramebuffers::Dispatch() { impl->queue->DispatchPending(); }

// The key is a bare pointer: a later surface at the same address would otherwise inherit this
// list.
void WaylandFramebuffers::Forget(wl_surface* surface) { impl->buffers.erase(surface); }

bool WaylandFramebuffers::Present(wl_surface* surface, const uint8* pixels, int32 width, int32 height, int32 scale,
                                  int32 left, int32 top, int32 right, int32 bottom) {
    if (!surface || width <= 0 || height <= 0) return false;
    scale = std::max(1, scale);
    // Taken before the width is rounded down, as source rows keep their full length: width 101 at
    // scale 2 copies 400 bytes a row but steps 404.
    const size_t stride = size_t(width) * 4;
    // The surface's size is the buffer's divided by its scale: whole units.
    width -= width % scale;
    height -= height % scale;
    if (width <= 0 || height <= 0) return false;
    Dispatch();
    Buffer* b = impl->FreeBuffer(surface, width, height);
    if (!b) return false;
    // The whole frame: a buffer handed back may hold an older one.
    const size_t row = size_t(width) * 4;
    for (int32 y = 0; y < height; y++)
        std::memcpy(static_cast<uint8*>(b->data) + size_t(y) * row, pixels + size_t(y) * stride, row);
    b->busy = true;
    wl_surface_attach(surface, b->buffer, 0, 0);
    // Damage is in surface units, so the start rounds down and the end up. At scale 2, pixels 3 to
    // 5 become units 1 to 3, which cover pixels 2 to 6.
    left = std::clamp(left, 0, width) / scale;
    top = std::clamp(top, 0, height) / scale;
    right = (std::clamp(right, 0, width) + scale - 1) / scale;
    bottom = (std::clamp(bottom, 0, height) + scale - 1) / scale;
    if (right > left && bottom > top) wl_surface_damage(surface, left, top, right - left, bottom - top);
    wl_surface_commit(surface);
    wl_display_flush(impl->queue->Display());
    return true;
}

}  // namespace platform::sdl
