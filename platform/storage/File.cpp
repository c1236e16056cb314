/*
 * Owns one file descriptor and moves bytes through it, turning system errors into status codes.
 * The SetTo overloads first drop the previous file, then reduce their arguments to a normalised
 * path that open_regular_file opens and checks. The descriptor, mode and status change together:
 * with B_OK there is an open descriptor, and after a failed SetTo there is none. Transfers and
 * queries test the status before using the descriptor. Read, Write and Seek share the file
 * position, which ReadAt and WriteAt leave alone.
 */
#include <File.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <Directory.h>
#include <Entry.h>

#include "StoragePaths.h"

using namespace platform;

namespace {

// The open modes a caller may ask for; the rest of the flags are ours.
constexpr uint32 kModeMask = O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND;

// Opening a FIFO without a writer (or for writing without a reader) would
// block, so every open is non-blocking; a FIFO, device or socket is then
// turned away. ENXIO is what a FIFO without a reader or a socket answers.
status_t open_regular_file(const std::string& path, uint32 mode, int* fd) {
    // The caller's mode bits are used directly as open flags, and bits outside the mask are
    // dropped. O_CLOEXEC keeps the descriptor from passing to programs started by exec, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    int flags = (mode & kModeMask) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int opened;
    do {
        opened = open(path.c_str(), flags, 0666);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        // The stat call below may overwrite errno, so the reason for the failure is saved first.
        int err = errno;
        struct stat st;
        if ((err == ENXIO || err == ENODEV || err == EOPNOTSUPP) && stat(path.c_str(), &st) == 0 &&
            !S_ISREG(st.st_mode))
            return B_UNSUPPORTED_FILE;
        return status_from_errno(err);
    }
    struct stat st;
    status_t result = B_OK;
    // The type is read from the open descriptor rather than the path, so the answer concerns the
    // very file that was opened even if the name has since changed hands.
    if (fstat(opened, &st) != 0)
        result = status_from_errno(errno);
    else if (S_ISDIR(st.st_mode))
        result = B_IS_A_DIRECTORY;
    else if (!S_ISREG(st.st_mode))
        result = B_UNSUPPORTED_FILE;
    else {
        // O_NONBLOCK was needed only for the open. It is removed by rewriting the flags read back,
        // which keeps others such as O_APPEND.
        int fl = fcntl(opened, F_GETFL);
        if (fl < 0 || fcntl(opened, F_SETFL, fl & ~O_NONBLOCK) < 0) result = status_from_errno(errno);
    }
    if (result != B_OK) {
        // The caller's fd is written only on success, so a refused file has to be closed here.
        close(opened);
        return result;
    }
    *fd = opened;
    return B_OK;
}

}  // namespace

BFile::BFile() = default;

BFile::BFile(const entry_ref* ref, uint32 openMode) { SetTo(ref, openMode); }

BFile::BFile(const BEntry* entry, uint32 openMode) { SetTo(entry, openMode); }

BFile::BFile(const char* path, uint32 openMode) { SetTo(path, openMode); }

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode) { SetTo(dir, path, openMode); }

BFile::BFile(const BFile& other) : mode(other.mode), status(other.status) {
    if (other.fd >= 0) {
        // Duplicated descriptors share one file offset, so reading through the copy also moves the
        // original. If duplication fails, the copy has no descriptor and carries the error as its
        // status.
        fd = fcntl(other.fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) status = status_from_errno(errno);
    }
}

BFile& BFile::operator=(const BFile& other) {
    if (this != &other) {
        // The duplicate is made before the old file is closed. Its descriptor is then taken over,
        // and setting copy.fd to -1 keeps the destructor of copy from closing it. If duplication
        // failed, this object ends up without a file and with the error status.
        BFile copy(other);
        Unset();
        fd = copy.fd;
        mode = copy.mode;
        status = copy.status;
        copy.fd = -1;
    }
    return *this;
}

BFile::~BFile() { Unset(); }

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode) {
    Unset();
    if (ref == nullptr || !ref->IsSet()) return status = B_BAD_VALUE;
    std::string full = path_of_ref(*ref);
    return SetTo(full.c_str(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode) {
    Unset();
    if (entry == nullptr) return status = B_BAD_VALUE;
    if (entry->InitCheck() != B_OK) return status = entry->InitCheck();
    return SetTo(entry->Path(), openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode) {
    // The old file is closed even if the new path turns out to be unusable.
    Unset();
    if (path == nullptr || path[0] == '\0') return status = B_BAD_VALUE;
    std::string full = normalize_path(path);
    status_t result = check_path_length(full);
    if (result == B_OK) result = open_regular_file(full, openMode, &fd);
    if (result != B_OK) return status = result;
    mode = openMode;
    return status = B_OK;
}

status_t BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode) {
    Unset();
    if (dir == nullptr || path == nullptr || path[0] == '\0') return status = B_BAD_VALUE;
    if (dir->InitCheck() != B_OK) return status = dir->InitCheck();
    // An absolute path is used as it is; a relative one starts at the directory.
    std::string full = normalize_path(path, dir->Path());
    return SetTo(full.c_str(), openMode);
}

void BFile::Unset() {
    // Resetting fd afterwards makes repeated calls harmless, which matters because the SetTo
    // overloads call Unset and then each other.
    if (fd >= 0) close(fd);
    fd = -1;
    mode = 0;
    status = B_NO_INIT;
}

status_t BFile::InitCheck() const { return status; }

status_t BFile::GetSize(off_t* size) const {
    if (size == nullptr) return B_BAD_VALUE;
    if (status != B_OK) return status;
    struct stat st;
    if (fstat(fd, &st) != 0) return status_from_errno(errno);
    *size = st.st_size;
    return B_OK;
}

status_t BFile::SetSize(off_t size) {
    if (status != B_OK) return status;
    if (size < 0) return B_BAD_VALUE;
    // Growing a file fills the new part with zero bytes; the file position does not move in either
    // direction.
    if (ftruncate(fd, size) != 0) return status_from_errno(errno);
    return B_OK;
}

ssize_t BFile::Read(void* buffer, size_t size) {
    if (status != B_OK) return status;
    // The byte count is returned as ssize_t, so a larger size could not be reported.
    if (buffer == nullptr || size > SSIZE_MAX) return B_BAD_VALUE;
    size_t done = 0;
    while (done < size) {
        ssize_t count = read(fd, static_cast<char*>(buffer) + done, size - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return status_from_errno(errno);
        // End of file is not an error: asking for 100 bytes with 30 left returns 30, and the next
        // call returns 0.
        if (count == 0) break;
        done += count;
    }
    return static_cast<ssize_t>(done);
}

ssize_t BFile::Write(const void* buffer, size_t size) {
    if (status != B_OK) return status;
    if (buffer == nullptr || size > SSIZE_MAX) return B_BAD_VALUE;
    size_t done = 0;
    while (done < size) {
        ssize_t count = write(fd, static_cast<const char*>(buffer) + done, size - done);
        // A signal arrived before anything was written; the same remainder is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return status_from_errno(errno);
        if (count == 0) return B_IO_ERROR;  // no progress and no reason: never loop forever
        done += count;
    }
    return static_cast<ssize_t>(done);
}

ssize_t BFile::ReadAt(off_t location, void* buffer, size_t size) {
    if (status != B_OK) return status;
    if (buffer == nullptr || size > SSIZE_MAX || location < 0) return B_BAD_VALUE;
    size_t done = 0;
    while (done < size) {
        // Both the buffer and the file offset advance by done: after 10 of 50 bytes at location
        // 200, the next pread asks for 40 bytes at 210.
        ssize_t count = pread(fd, static_cast<char*>(buffer) + done, size - done, location + done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return status_from_errno(errno);
        if (count == 0) break;
        done += count;
    }
    return static_cast<ssize_t>(done);
}

ssize_t BFile::WriteAt(off_t location, const void* buffer, size_t size) {
    if (status != B_OK) return status;
    if (buffer == nullptr || size > SSIZE_MAX || location < 0) return B_BAD_VALUE;
    size_t done = 0;
    while (done < size) {
        ssize_t count = pwrite(fd, static_cast<const char*>(buffer) + done, size - done, location + done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return status_from_errno(errno);
        if (count == 0) return B_IO_ERROR;
        done += count;
    }
    return static_cast<ssize_t>(done);
}

off_t BFile::Seek(off_t position, uint32 seekMode) {
    if (status != B_OK) return status;
    // seekMode goes to lseek unchanged, so it must hold one of the system's SEEK_ values.
    off_t result = lseek(fd, position, static_cast<int>(seekMode));
    if (result < 0) return status_from_errno(errno);
    return result;
}

off_t BFile::Position() const {
    if (status != B_OK) return status;
    // Moving by 0 from the current position reports it without changing it.
    off_t result = lseek(fd, 0, SEEK_CUR);
    if (result < 0) return status_from_errno(errno);
    return result;
}

status_t BFile::Sync() {
    if (status != B_OK) return status;
    if (fsync(fd) != 0) return status_from_errno(errno);
    return B_OK;
}

bool BFile::IsReadable() const {
    // The access mode is a field of values, not separate bits, so it is masked and compared.
    // O_RDONLY is commonly 0, as mode is after Unset, so the status test is what makes a closed
    // file unreadable.
    uint32 access = mode & O_ACCMODE;
    return status == B_OK && (access == O_RDONLY || access == O_RDWR);
}

bool BFile::IsWritable() const {
    uint32 access = mode & O_ACCMODE;
    return status == B_OK && (access == O_WRONLY || access == O_RDWR);
}
