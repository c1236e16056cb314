#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

// The bytes of an open file, read when asked (pread, never a mapping: a file
// that shrinks under a mapping would kill the process with SIGBUS) through a
// small cache, so that memory stays bounded whatever the file's size. Reads
// may come from two threads at once.
class FileSource {
public:
    // Takes over the descriptor; `length` is the file's size at opening,
    // the length the document starts with.
    FileSource(int fd, int64_t length);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    int64_t Length() const { return length; }
    int Descriptor() const { return fd; }
    // Copies `count` bytes at `offset`; -1 when the file cannot give them
    // (it was shortened or cannot be read), and Failed() says so from then on.
    int Read(int64_t offset, int64_t count, unsigned char* out) const;
    bool Failed() const;
    // Whether the file may no longer hold what it held at opening: a read
    // came short, its size or modification time changed, or a watch saw
    // another program write it (MarkWritten). Never for a private clone,
    // which nothing else can write.
    bool Changed() const;
    // A write by another program was seen: one that kept the size and fell
    // within the modification time's tick would otherwise go unnoticed.
    void MarkWritten() const { written.store(true); }
    // Marks the descriptor as a private clone of the file.
    void SetPrivate() { isPrivate = true; }
    bool IsPrivate() const { return isPrivate; }

    // Bytes of one cache block, and how many blocks are kept.
    static constexpr int64_t kBlockSize = int64_t(256) << 10;
    static constexpr int kBlocks = 64;

private:
    struct Block {
        int64_t index = -1;  // file offset / kBlockSize; -1 when empty
        int64_t filled = 0;  // bytes read into it
        uint64_t used = 0;   // when last used, for replacing the oldest
        std::vector<unsigned char> bytes;
    };
    // Reads straight from the file, in full; false when it comes short.
    bool ReadFile(int64_t offset, int64_t count, unsigned char* out) const;

    int fd;
    int64_t length;
    mutable std::mutex mutex;  // guards the cache and the failure flag
    mutable std::vector<Block> cache;
    mutable uint64_t clock = 0;
    mutable bool failed = false;
    mutable std::atomic<bool> written{false};
    bool isPrivate = false;
    int64_t openedSize = -1;
    struct timespec openedModified = {0, 0};
};
