#include "FileIO.h"

#include <cerrno>
#include <sys/stat.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/statvfs.h>
#include <unistd.h>

#include <Errors.h>

#include "WriteWatch.h"

namespace FileIO {

status_t WriteAll(int fd, const uint8* bytes, size_t length, off_t offset) {
    size_t done = 0;
    while (done < length) {
        size_t piece = length - done < kChunk ? length - done : kChunk;
        ssize_t n = pwrite(fd, bytes + done, piece, offset + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        if (n == 0) return B_DEVICE_FULL;
        // A save run as long work reports and may be stopped here.
        if (WriteWatch* watch = WriteWatch::Current(); watch != nullptr) {
            Pace(fd, offset + off_t(done), size_t(n));
            if (!watch->Written(size_t(n))) return B_CANCELED;
        }
        done += size_t(n);
    }
    return B_OK;
}

void Pace(int fd, off_t at, size_t n) {
    // Errors are left to the flush at the end, which reports them.
    (void)sync_file_range(fd, at, off_t(n), SYNC_FILE_RANGE_WRITE);
    // A few pieces stay in flight, so that the disk always has work queued.
    constexpr off_t kInFlight = off_t(8 * kChunk);
    if (at <= kInFlight) return;
    off_t to = at - kInFlight, from = to > kInFlight ? to - kInFlight : 0;
    (void)sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WAIT_BEFORE);
}

bool HasRoom(int fd, int64 bytes) {
    if (bytes <= 0) return true;
    int64 free = FreeBytes(fd);
    return free < 0 || free >= bytes;
}

int64 FreeBytes(int fd) {
    struct statvfs vfs;
    if (fstatvfs(fd, &vfs) != 0) return -1;
    return int64(vfs.f_bavail) * int64(vfs.f_frsize);
}

status_t ReadUpTo(int fd, uint8* buffer, size_t length, size_t* got) {
    *got = 0;
    while (*got < length) {
        size_t piece = length - *got < kChunk ? length - *got : kChunk;
        ssize_t n = read(fd, buffer + *got, piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        if (n == 0) break;
        *got += size_t(n);
        if (WriteWatch* watch = WriteWatch::Current(); watch != nullptr && !watch->Read(size_t(n))) return B_CANCELED;
    }
    return B_OK;
}

status_t ReadRest(int fd, size_t limit, std::vector<uint8>* rest) {
    uint8 piece[65536];
    for (;;) {
        ssize_t n = read(fd, piece, sizeof piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        if (n == 0) return B_OK;
        // Checked before appending, and by subtraction so that no sum can overflow. With a limit
        // of 10 and 8 bytes held, 3 more are refused. *rest must not start out longer than limit,
        // or the difference would wrap.
        if (size_t(n) > limit - rest->size()) return B_FILE_TOO_LARGE;
        try {
            rest->insert(rest->end(), piece, piece + n);
        } catch (const std::bad_alloc&) {
            return B_NO_MEMORY;
        }
    }
}

// Data only: the holes of a sparse file are found (SEEK_DATA, SEEK_HOLE)
// and left holes in the copy (punched where it held bytes), so that a copy
// of a disk image of many GB costs what its data does.
status_t CopyAt(int from, off_t fromAt, int to, off_t toAt, off_t size) {
    size_t bufferSize = size < off_t(kChunk) ? size_t(size) : kChunk;
    if (bufferSize == 0) return B_OK;
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[bufferSize]);
    if (!buffer) return B_NO_MEMORY;
    off_t dataEnd = size;  // where the current run of data ends, from fromAt
    for (off_t at = 0; at < size;) {
        if (at >= dataEnd || at == 0) {
            off_t data = lseek(from, fromAt + at, SEEK_DATA) - fromAt;
            if (data < 0 && errno != ENXIO) {
                data = at;  // no hole lookup here: all data
                dataEnd = size;
            } else {
                if (data < 0 || data > size) data = size;
                off_t hole = data < size ? lseek(from, fromAt + data, SEEK_HOLE) - fromAt : size;
                dataEnd = hole < 0 || hole > size ? size : hole;
            }
            if (data > at) {
                // A hole: none in the copy either.
                if (fallocate(to, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, toAt + at, data - at) != 0) {
                    std::memset(buffer.get(), 0, bufferSize);
                    for (off_t z = at; z < data;) {
                        size_t n = data - z < off_t(bufferSize) ? size_t(data - z) : bufferSize;
                        status_t status = WriteAll(to, buffer.get(), n, toAt + z);
                        if (status != B_OK) return status;
                        z += off_t(n);
                    }
                }
                at = data;
                continue;
            }
        }
        off_t end = dataEnd < size ? dataEnd : size;
        size_t want = end - at < off_t(bufferSize) ? size_t(end - at) : bufferSize;
        ssize_t got = pread(from, buffer.get(), want, fromAt + at);
        if (got < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        if (got == 0) return B_IO_ERROR;
        status_t status = WriteAll(to, buffer.get(), size_t(got), toAt + at);
        if (status != B_OK) return status;
        at += got;
    }
    return B_OK;
}

status_t Copy(int from, int to, off_t size) {
    status_t status = CopyAt(from, 0, to, 0, size);
    if (status != B_OK) return status;
    // A copy that ends in a hole still has the whole size.
    struct stat st;
    if (fstat(to, &st) == 0 && st.st_size < size && ftruncate(to, size) != 0) return status_from_errno(errno);
    return B_OK;
}

int64 DataIn(int fd, int64 from, int64 end) {
    int64 total = 0;
    while (from < end) {
        off_t data = lseek(fd, off_t(from), SEEK_DATA);
        if (data < 0 && errno != ENXIO) return total + end - from;  // cannot tell: all data
        if (data < 0 || data >= end) break;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        int64 stop = hole < 0 || hole > end ? end : int64(hole);
        total += stop - int64(data);
        from = stop;
    }
    return total;
}

status_t SyncDirectory(const std::string& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);
    // Some file systems cannot sync a folder and say so; nothing is lost.
    status_t status = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP ? B_OK : status_from_errno(errno);
    close(fd);
    return status;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/name" the part before the slash is empty, yet the folder is the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace FileIO
