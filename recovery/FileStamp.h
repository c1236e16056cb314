// What a window's document was read from, so that a journal's changes are
// applied only to the same bytes: the file's device and inode, its size, its
// modification and change times, and a checksum of sampled blocks (which
// notices a rewrite that kept the times). An untitled document has no file;
// its journal holds its whole content.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct FileStamp {
    bool untitled = true;
    std::string path;  // absolute; empty when untitled
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    int64_t changedSeconds = 0, changedNanoseconds = 0;
    uint32_t samples = 0;  // CRC-32C of the sampled blocks

    static FileStamp Untitled() { return FileStamp(); }
    // The file at `path` as stat tells now, with the samples taken from the
    // `length` bytes the caller read from it, through `read`. When the stat
    // disagrees with the length, the file changed since the read: the stamp
    // then matches nothing on disk.
    using Reader = std::function<bool(int64_t at, int64_t count, unsigned char* out)>;
    static FileStamp Of(const std::string& path, int64_t length, const Reader& read);
    static FileStamp Of(const std::string& path, const unsigned char* bytes, int64_t length);
    // The file at `path` now, samples read from it; false when it cannot be
    // read (gone, not a regular file, no permission).
    static bool OfFile(const std::string& path, FileStamp* stamp);

    // Same file, same content as far as the stamp can tell.
    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
    // Same file, same size and samples, whatever its times say: for a file
    // whose bytes were put back as they were, which changes its times.
    bool SameBytes(const FileStamp& other) const;

    // The checksum of the sampled blocks of a document of `length` bytes,
    // read through `read(offset, count, out)`; false when a read fails.
    template <typename Read>
    static bool Samples(int64_t length, Read read, uint32_t* crc);

    static constexpr int64_t kSampleBlock = 4096;
    static constexpr int kSampleCount = 16;
};
