#include "DocumentFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <File.h>

#include "FileAttributes.h"
#include "FileIO.h"
#include "InPlaceSave.h"
#include "SaveSideFiles.h"

namespace DocumentFile {

namespace {

using FileIO::DirectoryOf;
using FileIO::LeafOf;

// Like the kernel with fs.protected_symlinks: a link in a sticky folder that
// anyone may write is followed only if it belongs to us or to the folder's
// owner. Anyone could have planted it there, pointing at a file of ours.
bool MayFollow(const std::string& link, const struct stat& linkStat) {
    struct stat folder;
    if (stat(DirectoryOf(link).c_str(), &folder) != 0) return false;
    bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || linkStat.st_uid == geteuid() || linkStat.st_uid == folder.st_uid;
}

// Follows a chain of symbolic links to the path of what it finally names,
// which need not exist (a dangling link's target is created by the save).
status_t ResolveLinks(std::string* path) {
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return B_OK;
        if (!MayFollow(*path, st)) return B_PERMISSION_DENIED;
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

mode_t CurrentUmask() {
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

bool InGroup(gid_t group) {
    if (group == getegid()) return true;
    gid_t groups[NGROUPS_MAX];
    int count = getgroups(NGROUPS_MAX, groups);
    for (int i = 0; i < count; i++)
        if (groups[i] == group) return true;
    return false;
}

// Whether a new file renamed over the existing one could not be all it was:
// it would break other hard links, or the folder refuses the rename, or the
// owner or group could not be given to it.
bool MustRewriteInPlace(const std::string& target, const struct stat& st) {
    if (st.st_nlink > 1) return true;
    std::string directory = DirectoryOf(target);
    if (access(directory.c_str(), W_OK) != 0) return true;
    uid_t me = geteuid();
    if (me == 0) return false;
    struct stat folder;
    if (stat(directory.c_str(), &folder) != 0) return true;
    // In a sticky folder only the file's or the folder's owner may replace it.
    if ((folder.st_mode & S_ISVTX) != 0 && st.st_uid != me && folder.st_uid != me) return true;
    return st.st_uid != me || !InGroup(st.st_gid);
}

// The usual way: a temporary in the same folder (so the rename stays on one
// file system) given the original's owner, attributes and mode, flushed and
// renamed over it; the old file stays whole until the new one is. Sets
// *inPlace, leaving nothing behind, when the temporary cannot be given what
// the original has.
status_t WriteReplacing(const std::string& target, const struct stat* original, const uint8* bytes, size_t length,
                        FileIdentity* written, bool* inPlace) {
    std::string directory = DirectoryOf(target), temp;
    // What an earlier, killed save of this file left behind (a save in place
    // clears them as it makes its backup).
    SaveSideFiles::RemoveStaleTemporaries(directory, LeafOf(target), true);
    int fd = SaveSideFiles::CreateTemporary(directory, LeafOf(target), true, &temp);
    if (fd < 0) return status_from_errno(errno);

    status_t status = B_OK;
    // Owner first: a change of owner may clear set-id bits that the mode then
    // restores; the mode also comes after the bytes, whose writing may too.
    if (original != nullptr && (!FileAttributes::GiveOwner(fd, *original) || !FileAttributes::CopyExtended(target, fd)))
        *inPlace = true;
    if (!*inPlace) status = FileIO::WriteAll(fd, bytes, length);
    if (status == B_OK && !*inPlace) {
        if (original != nullptr)
            *inPlace = !FileAttributes::GiveMode(fd, *original);
        else
            fchmod(fd, 0666 & ~CurrentUmask());
    }
    if (status == B_OK && !*inPlace && fsync(fd) != 0) status = status_from_errno(errno);
    struct stat now;
    if (status == B_OK && !*inPlace && written != nullptr && fstat(fd, &now) == 0) *written = FileIdentity::Of(now);
    if (close(fd) != 0 && status == B_OK) status = status_from_errno(errno);
    if (status == B_OK && !*inPlace && rename(temp.c_str(), target.c_str()) != 0) status = status_from_errno(errno);
    if (status != B_OK || *inPlace) {
        unlink(temp.c_str());
        return status;
    }
    FileIO::SyncDirectory(directory);
    return B_OK;
}

}  // namespace

status_t Read(const entry_ref& ref, std::unique_ptr<uint8[]>* bytes, int32* length, FileIdentity* identity) {
    bytes->reset();
    std::unique_ptr<uint8[]> buffer;
    status_t status = ReadInto(
        ref,
        [&](size_t size) {
            buffer.reset(new (std::nothrow) uint8[size]);
            return buffer.get();
        },
        length, identity);
    if (status == B_OK) *bytes = std::move(buffer);
    return status;
}

status_t ReadInto(const entry_ref& ref, const std::function<uint8*(size_t size)>& allocate, int32* length,
                  FileIdentity* identity) {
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
    if (identity != nullptr) *identity = FileIdentity::Of(st);

    // Straight into the document's block when the size is right, which it is
    // for files on disk. Files of the kernel report a size of 0 or one that
    // is not their length, and a file may grow while it is read: the rest is
    // gathered and the whole copied into a second block.
    int fd = file.FileDescriptor();
    size_t size = size_t(st.st_size);
    uint8* buffer = nullptr;
    size_t got = 0;
    if (size > 0) {
        buffer = allocate(size);
        if (buffer == nullptr) return B_NO_MEMORY;
        status = FileIO::ReadUpTo(fd, buffer, size, &got);
        if (status != B_OK) return status;
    }
    if (got < size) {
        *length = int32(got);
        return B_OK;
    }
    std::vector<uint8> more;
    status = FileIO::ReadRest(fd, size_t(kMaxLength) - size, &more);
    if (status != B_OK) return status;
    if (more.empty()) {
        *length = int32(size);
        return B_OK;
    }
    size_t total = size + more.size();
    std::vector<uint8> first;
    try {
        first.assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    uint8* whole = allocate(total);
    if (whole == nullptr) return B_NO_MEMORY;
    if (size > 0) std::memcpy(whole, first.data(), size);
    std::memcpy(whole + size, more.data(), more.size());
    *length = int32(total);
    return B_OK;
}

bool IsValidName(const char* name) {
    if (name == nullptr) return false;
    size_t n = std::strlen(name);
    if (n == 0 || n > 255) return false;
    if (std::strchr(name, '/') != nullptr) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

status_t Write(const entry_ref& directory, const char* name, const uint8* bytes, int32 length, FileIdentity* written) {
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

    bool inPlace = exists && MustRewriteInPlace(target, st);
    if (!inPlace) {
        status = WriteReplacing(target, exists ? &st : nullptr, bytes, size_t(length), written, &inPlace);
        if (!inPlace) return status;
    }
    if (!exists) return B_PERMISSION_DENIED;  // a new file in a folder we may not write
    return InPlaceSave::Write(target, bytes, size_t(length), written);
}

const char* ReadFailureReason(status_t status) {
    switch (status) {
    case B_ENTRY_NOT_FOUND:
    case B_FILE_NOT_FOUND:
        return "There is no such file.";
    case B_PERMISSION_DENIED:
    case B_NOT_ALLOWED:
        return "You are not allowed to read it.";
    case B_IS_A_DIRECTORY:
        return "It is a folder, not a file.";
    case B_UNSUPPORTED_FILE:
        return "It is not a regular file (it is a device, a pipe or a socket).";
    case B_NO_MEMORY:
        return "There is not enough memory to hold it.";
    case B_IO_ERROR:
        return "It could not be read completely.";
    default:
        return strerror_status(status);
    }
}

}  // namespace DocumentFile
