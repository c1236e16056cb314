/*
 * Serves byte ranges of an open descriptor by two paths that share one pread loop. Requests of a
 * block or more bypass the cache and take the mutex only to record a failure; shorter ones are
 * pieced together from cached blocks with the mutex held throughout. A short read on either path
 * sets a flag that is not cleared again, and Changed reports it along with a differing size or
 * modification time.
 */
#include "FileSource.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FileSource::FileSource(int descriptor, int64_t size) : fd(descriptor), length(size), cache(kBlocks) {
    struct stat st;
    // If this fails, openedSize stays -1, which no real size equals, so Changed reports true.
    if (fstat(fd, &st) == 0) {
        openedSize = int64_t(st.st_size);
        openedModified = st.st_mtim;
    }
}

bool FileSource::Changed() const {
    if (isPrivate) return false;
    if (Failed() || written.load()) return true;
    struct stat st;
    if (fstat(fd, &st) != 0) return true;
    return int64_t(st.st_size) != openedSize || st.st_mtim.tv_sec != openedModified.tv_sec ||
           st.st_mtim.tv_nsec != openedModified.tv_nsec;
}

FileSource::~FileSource() {
    if (fd >= 0) close(fd);
}

bool FileSource::ReadFile(int64_t offset, int64_t count, unsigned char* out) const {
    while (count > 0) {
        ssize_t n = pread(fd, out, size_t(count), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file: the file is now shorter than the range asked for.
        if (n <= 0) return false;
        out += n;
        offset += n;
        count -= n;
    }
    return true;
}

bool FileSource::Failed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failed;
}

int FileSource::Read(int64_t offset, int64_t count, unsigned char* out) const {
    // Subtracting avoids the overflow offset + count could cause. A refusal here leaves the
    // failure flag alone.
    if (offset < 0 || count < 0 || offset > length || count > length - offset) return -1;
    // Long reads (a search, a save) go straight to the file: the cache is for
    // the few lines a window draws, again and again.
    if (count >= kBlockSize) {
        if (ReadFile(offset, count, out)) return 0;
        std::lock_guard<std::mutex> lock(mutex);
        failed = true;
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex);
    while (count > 0) {
        int64_t index = offset / kBlockSize;
        Block* block = nullptr;
        for (Block& b : cache) {
            if (b.index == index) {
                block = &b;
                break;
            }
        }
        if (block == nullptr) {
            // Unused blocks have used 0 and the clock hands out 1 first, so they are filled before
            // any block is evicted.
            block = &cache[0];
            for (Block& b : cache)
                if (b.used < block->used) block = &b;
            int64_t start = index * kBlockSize;
            int64_t size = length - start < kBlockSize ? length - start : kBlockSize;
            try {
                block->bytes.resize(size_t(kBlockSize));
            } catch (const std::bad_alloc&) {
                return -1;
            }
            // A failed read may leave the buffer partly overwritten, so the block must not still
            // match its old index.
            block->index = -1;
            if (!ReadFile(start, size, block->bytes.data())) {
                failed = true;
                return -1;
            }
            block->index = index;
            block->filled = size;
        }
        block->used = ++clock;
        int64_t within = offset - block->index * kBlockSize;
        // Ten bytes at offset 262140 take 4 from block 0, then 6 from block 1.
        int64_t n = block->filled - within < count ? block->filled - within : count;
        memcpy(out, block->bytes.data() + within, size_t(n));
        out += n;
        offset += n;
        count -= n;
    }
    return 0;
}
