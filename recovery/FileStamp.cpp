/*
 * Builds a document's stamp from two sources: stat gives the file's identity and times, and
 * Samples gives a checksum of its length and blocks. Both forms of Of take the blocks from what
 * the caller has already read, while OfFile reads them from disk. As they share Samples, equal
 * bytes give equal checksums wherever they came from. Stamps are then compared strictly with
 * operator==, or without the times with SameBytes.
 */
#include "FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Crc32c.h"

namespace {

void FillFromStat(const struct stat& st, FileStamp* stamp) {
    stamp->device = uint64_t(st.st_dev);
    stamp->inode = uint64_t(st.st_ino);
    stamp->size = int64_t(st.st_size);
    stamp->modifiedSeconds = st.st_mtim.tv_sec;
    stamp->modifiedNanoseconds = st.st_mtim.tv_nsec;
    stamp->changedSeconds = st.st_ctim.tv_sec;
    stamp->changedNanoseconds = st.st_ctim.tv_nsec;
}

}  // namespace

// Sixteen blocks spread evenly from the first to the last, or the whole
// document when it is smaller than they are.
template <typename Read>
bool FileStamp::Samples(int64_t length, Read read, uint32_t* crc) {
    std::vector<unsigned char> block(static_cast<size_t>(kSampleBlock));
    uint32_t c = Crc32c::Extend(0, &length, sizeof length);
    if (length <= kSampleBlock * kSampleCount) {
        for (int64_t at = 0; at < length; at += kSampleBlock) {
            int64_t n = std::min(kSampleBlock, length - at);
            if (!read(at, n, block.data())) return false;
            c = Crc32c::Extend(c, block.data(), size_t(n));
        }
    } else {
        for (int i = 0; i < kSampleCount; i++) {
            // For 100000 bytes the step is (100000 - 4096) / 15 = 6393, so blocks start at 0,
            // 6393, 12786 and so on. The division rounds down: 15 * 6393 is 95895, which would
            // miss the final 9 bytes, so the last start is set apart.
            int64_t at = (length - kSampleBlock) / (kSampleCount - 1) * i;
            if (i == kSampleCount - 1) at = length - kSampleBlock;
            if (!read(at, kSampleBlock, block.data())) return false;
            c = Crc32c::Extend(c, block.data(), size_t(kSampleBlock));
        }
    }
    *crc = c;
    return true;
}

FileStamp FileStamp::Of(const std::string& path, int64_t length, const Reader& read) {
    FileStamp stamp;
    stamp.untitled = false;
    stamp.path = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) FillFromStat(st, &stamp);
    if (stamp.size != length) {
        // Changed between the read and now: no file on disk can match.
        stamp.size = length;
        stamp.modifiedNanoseconds = -1;
    }
    // Stat gives nanoseconds from 0 to 999999999, so -1 makes operator== fail against a stamp
    // taken from disk.
    if (!Samples(length, read, &stamp.samples)) stamp.modifiedNanoseconds = -1;
    return stamp;
}

FileStamp FileStamp::Of(const std::string& path, const unsigned char* bytes, int64_t length) {
    return Of(path, length, [&](int64_t at, int64_t n, unsigned char* out) {
        memcpy(out, bytes + at, size_t(n));
        return true;
    });
}

bool FileStamp::OfFile(const std::string& path, FileStamp* stamp) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, which S_ISREG then
    // refuses. Stat and samples use one descriptor, so they describe one file even if the path is
    // replaced meanwhile.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        *stamp = FileStamp();
        stamp->untitled = false;
        stamp->path = path;
        FillFromStat(st, stamp);
        ok = Samples(
            stamp->size,
            [&](int64_t at, int64_t n, unsigned char* out) { return pread(fd, out, size_t(n), at) == ssize_t(n); },
            &stamp->samples);
    }
    close(fd);
    return ok;
}

bool FileStamp::SameBytes(const FileStamp& o) const {
    // Two untitled stamps are equal; an untitled and a titled one are not. The path is not
    // compared, as device and inode identify the file under whatever name.
    if (untitled || o.untitled) return untitled == o.untitled;
    return device == o.device && inode == o.inode && size == o.size && samples == o.samples;
}

bool FileStamp::operator==(const FileStamp& o) const {
    if (untitled || o.untitled) return untitled == o.untitled;
    return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds &&
           modifiedNanoseconds == o.modifiedNanoseconds && changedSeconds == o.changedSeconds &&
           changedNanoseconds == o.changedNanoseconds && samples == o.samples;
}
