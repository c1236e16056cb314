#include "DocumentFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <new>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <File.h>

#include "FileAttributes.h"
#include "FileIO.h"
#include "InPlaceSave.h"
#include "SaveSideFiles.h"
#include "SaveTarget.h"

namespace DocumentFile {

namespace {

using FileIO::DirectoryOf;
using FileIO::LeafOf;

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

// Puts a finished temporary in the target's place; with no file there when
// the save began, only if none has appeared since (B_FILE_EXISTS), so that a
// file another program created meanwhile is not replaced unasked.
status_t Rename(const std::string& temp, const std::string& target, bool existed) {
    if (!existed && renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return B_OK;
    if (!existed && errno == EEXIST) return B_FILE_EXISTS;
    // (A file system that cannot tell, EINVAL, gets the plain rename.)
    if ((existed || errno == EINVAL) && rename(temp.c_str(), target.c_str()) == 0) return B_OK;
    return status_from_errno(errno);
}

// The usual way: a temporary in the same folder (so the rename stays on one
// file system) given the original's owner, attributes and mode, flushed and
// renamed over it; the old file stays whole until the new one is. Sets
// *inPlace, leaving nothing behind, when the temporary cannot be given what
// the original has.
status_t WriteReplacing(const SaveTarget& target, const SaveSource& source, FileIdentity* written, bool* inPlace) {
    std::string directory = DirectoryOf(target.Path()), leaf = LeafOf(target.Path()), temp;
    // What earlier, killed saves into this folder left behind (a save in
    // place clears them as it makes its backup).
    SaveSideFiles::RemoveStaleTemporaries(directory, true);
    int fd = SaveSideFiles::CreateTemporary(directory, leaf, true, &temp);
    if (fd < 0) return status_from_errno(errno);
    // The new file is locked before it takes the name, so that a save that
    // finds it there waits until this one has also flushed the folder.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    (void)fcntl(fd, F_OFD_SETLK, &lock);

    const struct stat* original = target.Exists() ? &target.Status() : nullptr;
    int from = target.Descriptor();
    status_t status = B_OK;
    // Owner first: a change of owner may clear set-id bits and capabilities,
    // and so may the writing of the bytes; capabilities come after both, and
    // the mode last.
    if (original != nullptr && (!FileAttributes::GiveOwner(fd, *original) || !FileAttributes::GiveFlags(from, fd) ||
                                !FileAttributes::CopyExtended(from, fd)))
        *inPlace = true;
    // Refused before a byte is written rather than filling the disk half way.
    if (!*inPlace && !FileIO::HasRoom(fd, source.DataBytes())) status = B_DEVICE_FULL;
    if (!*inPlace && status == B_OK) status = source.WriteTo(fd);
    // Trailing holes count too. Not asked for when the size is right: the
    // file system may still do work for it.
    struct stat sized;
    if (!*inPlace && status == B_OK && (fstat(fd, &sized) != 0 || sized.st_size != off_t(source.Length())) &&
        ftruncate(fd, off_t(source.Length())) != 0)
        status = status_from_errno(errno);
    if (status == B_OK && !*inPlace) {
        if (original != nullptr)
            *inPlace = !FileAttributes::CopyCapabilities(from, fd) || !FileAttributes::GiveMode(fd, *original);
        else
            fchmod(fd, 0666 & ~CurrentUmask());
    }
    if (status == B_OK && !*inPlace && fsync(fd) != 0) status = status_from_errno(errno);
    // Last looks before it takes the name: the file read from may have been
    // written while this one was flushed, and another program may have put
    // a file of its own under the name meanwhile, which is not replaced
    // unasked (B_FILE_EXISTS: the caller asks, as for a file that appeared).
    if (status == B_OK && !*inPlace && source.SourceChanged()) status = B_IO_ERROR;
    if (status == B_OK && !*inPlace && original != nullptr) {
        FileIdentity now = FileIdentity::OfPath(target.Path());
        if (now.known && now != target.Identity()) status = B_FILE_EXISTS;
    }
    if (status == B_OK && !*inPlace) status = Rename(temp, target.Path(), original != nullptr);
    if (status != B_OK || *inPlace) {
        close(fd);
        unlink(temp.c_str());
        return status;
    }
    // Taken after the rename, which changes the file's change time.
    struct stat now;
    if (written != nullptr && fstat(fd, &now) == 0) *written = FileIdentity::Of(now);
    close(fd);
    return FileIO::SyncDirectory(directory);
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

namespace {

// One save into a locked target, by either way.
status_t WriteTo(const SaveTarget& target, const SaveSource& source, FileIdentity* written,
                 std::vector<std::string>* notKept, InPlaceSave::NoRoom* noRoom) {
    if (source.Length() < 0) return B_BAD_VALUE;
    bool exists = target.Exists();
    bool inPlace = exists && MustRewriteInPlace(target.Path(), target.Status());
    if (!inPlace) {
        status_t status = WriteReplacing(target, source, written, &inPlace);
        if (!inPlace) return status;
    }
    if (!exists) return B_PERMISSION_DENIED;  // a new file in a folder we may not write
    return InPlaceSave::Write(target, source, written, notKept, noRoom);
}

}  // namespace

status_t Save(const entry_ref& directory, const char* name, const uint8* bytes, int32 length,
              const FileIdentity& expected, const std::function<bool()>& mayOverwrite, FileIdentity* written,
              std::vector<std::string>* notKept) {
    if (length < 0) return B_BAD_VALUE;
    return Save(directory, name, SaveSource(bytes, length), expected, mayOverwrite, written, notKept);
}

status_t Save(const entry_ref& directory, const char* name, const SaveSource& source, const FileIdentity& expected,
              const std::function<bool()>& mayOverwrite, FileIdentity* written, std::vector<std::string>* notKept,
              InPlaceSave::NoRoom* noRoom) {
    FileIdentity accepted = expected;
    bool appeared = false;  // a file took the name while a new one was written
    for (int round = 0; round < 100; round++) {
        SaveTarget target;
        status_t status = target.Open(directory, name);
        if (status != B_OK) return status;
        FileIdentity now = target.Identity();
        if (now.known && (appeared || (accepted.known && now != accepted))) {
            // Asked with nothing held: the other saver is not kept waiting
            // on the user, and what the answer covers is checked again.
            target.Close();
            if (mayOverwrite && !mayOverwrite()) return B_CANCELED;
            accepted = now;
            appeared = false;
            continue;
        }
        status = WriteTo(target, source, written, notKept, noRoom);
        if (status != B_FILE_EXISTS) return status;
        appeared = true;
    }
    return B_BUSY;
}

status_t Write(const entry_ref& directory, const char* name, const uint8* bytes, int32 length, FileIdentity* written) {
    return Save(directory, name, bytes, length, FileIdentity(), nullptr, written);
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
