#include "DocumentFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <File.h>

namespace DocumentFile {

namespace {

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the path of what it finally names,
// which need not exist (a dangling link's target is created by the save).
status_t ResolveLinks(std::string* path)
{
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return B_OK;
        char target[PATH_MAX];
        ssize_t n = readlink(path->c_str(), target, sizeof target - 1);
        if (n < 0) return status_from_errno(errno);
        target[n] = 0;
        if (target[0] == '/')
            *path = target;
        else
            *path = DirectoryOf(*path) + "/" + target;
    }
    return B_LINK_LIMIT;
}

mode_t CurrentUmask()
{
    // umask() can only be read by changing it, which races with other threads;
    // the kernel reports it here instead.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

status_t WriteAll(int fd, const uint8* bytes, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = pwrite(fd, bytes + done, length - done, off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        if (n == 0) return B_DEVICE_FULL;
        done += size_t(n);
    }
    return B_OK;
}

void SyncDirectory(const std::string& directory)
{
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

status_t WriteReplacing(const std::string& target, const struct stat* original, const uint8* bytes, size_t length)
{
    std::string directory = DirectoryOf(target);
    // Hidden, and short enough for any leaf name of up to 255 bytes.
    std::string temp = directory + "/." + LeafOf(target).substr(0, 200) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);

    status_t status = WriteAll(fd, bytes, length);
    if (status == B_OK) {
        if (original != nullptr) {
            // Owner first: a change of owner may clear set-id bits that the
            // mode then restores. Either may be refused to an ordinary user.
            if (fchown(fd, original->st_uid, original->st_gid) != 0)
                (void)!fchown(fd, uid_t(-1), original->st_gid);
            fchmod(fd, original->st_mode & 07777);
        } else {
            fchmod(fd, 0666 & ~CurrentUmask());
        }
        if (fsync(fd) != 0) status = status_from_errno(errno);
    }
    if (close(fd) != 0 && status == B_OK) status = status_from_errno(errno);
    if (status == B_OK && rename(temp.c_str(), target.c_str()) != 0) status = status_from_errno(errno);
    if (status != B_OK) {
        unlink(temp.c_str());
        return status;
    }
    SyncDirectory(directory);
    return B_OK;
}

// Rewrites the file itself. The space for a longer document is reserved
// first, so a full disk or a size limit is found before any old byte changes.
status_t WriteInPlace(const std::string& target, const uint8* bytes, size_t length)
{
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return status_from_errno(errno);
    struct stat st;
    status_t status = fstat(fd, &st) == 0 ? B_OK : status_from_errno(errno);
    if (status == B_OK && off_t(length) > st.st_size) {
        int err = posix_fallocate(fd, 0, off_t(length));
        if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
            (void)!ftruncate(fd, st.st_size);
            status = status_from_errno(err);
        }
    }
    if (status == B_OK) status = WriteAll(fd, bytes, length);
    if (status == B_OK && ftruncate(fd, off_t(length)) != 0) status = status_from_errno(errno);
    if (status == B_OK && fsync(fd) != 0) status = status_from_errno(errno);
    if (close(fd) != 0 && status == B_OK) status = status_from_errno(errno);
    return status;
}

}  // namespace

status_t Read(const entry_ref& ref, std::unique_ptr<uint8[]>* bytes, int32* length)
{
    bytes->reset();
    std::unique_ptr<uint8[]> buffer;
    status_t status = ReadInto(
        ref,
        [&](size_t size) {
            buffer.reset(new (std::nothrow) uint8[size]);
            return buffer.get();
        },
        length);
    if (status == B_OK)
        *bytes = std::move(buffer);
    return status;
}

status_t ReadInto(const entry_ref& ref, const std::function<uint8*(size_t size)>& allocate, int32* length)
{
    *length = 0;
    std::string path = ref.Path();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return status_from_errno(errno);
    if (S_ISDIR(st.st_mode)) return B_IS_A_DIRECTORY;
    if (!S_ISREG(st.st_mode)) return B_UNSUPPORTED_FILE;

    BFile file(&ref, B_READ_ONLY);
    status_t status = file.InitCheck();
    if (status != B_OK) return status;
    // Checked again on what was opened: the entry may have changed meanwhile.
    if (fstat(file.FileDescriptor(), &st) != 0) return status_from_errno(errno);
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY : B_UNSUPPORTED_FILE;
    if (st.st_size > kMaxLength) return B_FILE_TOO_LARGE;

    size_t size = size_t(st.st_size);
    if (size == 0) return B_OK;
    uint8* buffer = allocate(size);
    if (buffer == nullptr) return B_NO_MEMORY;
    ssize_t got = file.Read(buffer, size);
    if (got < 0) return status_t(got);
    if (size_t(got) != size) return B_IO_ERROR;
    *length = int32(size);
    return B_OK;
}

bool IsValidName(const char* name)
{
    if (name == nullptr) return false;
    size_t n = std::strlen(name);
    if (n == 0 || n > 255) return false;
    if (std::strchr(name, '/') != nullptr) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

status_t Write(const entry_ref& directory, const char* name, const uint8* bytes, int32 length)
{
    if (!IsValidName(name) || length < 0) return B_BAD_VALUE;
    std::string target = directory.Path() + "/" + name;
    status_t status = ResolveLinks(&target);
    if (status != B_OK) return status;

    struct stat st;
    bool exists = stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return status_from_errno(errno);
    if (exists && S_ISDIR(st.st_mode)) return B_IS_A_DIRECTORY;
    // Never write into a device or a FIFO: that could block or do harm.
    if (exists && !S_ISREG(st.st_mode)) return B_UNSUPPORTED_FILE;
    // Replacing by rename needs only the directory's permission; a file we
    // may not write must stay as it is all the same.
    if (exists && access(target.c_str(), W_OK) != 0) return status_from_errno(errno);

    bool inPlace = (exists && st.st_nlink > 1) || access(DirectoryOf(target).c_str(), W_OK) != 0;
    if (inPlace) return WriteInPlace(target, bytes, size_t(length));
    return WriteReplacing(target, exists ? &st : nullptr, bytes, size_t(length));
}

const char* ReadFailureReason(status_t status)
{
    switch (status) {
    case B_ENTRY_NOT_FOUND:
    case B_FILE_NOT_FOUND: return "There is no such file.";
    case B_PERMISSION_DENIED:
    case B_NOT_ALLOWED: return "You are not allowed to read it.";
    case B_IS_A_DIRECTORY: return "It is a folder, not a file.";
    case B_UNSUPPORTED_FILE: return "It is not a regular file (it is a device, a pipe or a socket).";
    case B_FILE_TOO_LARGE: return "It is too large: files of 2 GiB or more cannot be edited.";
    case B_NO_MEMORY: return "There is not enough memory to hold it.";
    case B_IO_ERROR: return "It could not be read completely.";
    default: return strerror_status(status);
    }
}

}  // namespace DocumentFile
