#include "InPlaceSave.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

#include "FileIO.h"
#include "WriteWatch.h"
#include "SaveSideFiles.h"

namespace InPlaceSave {

namespace {

struct Backup {
    std::string path;
    std::string directory;
    int fd = -1;
};

// The old content of `fd` copied to a temporary, flushed, and renamed to its
// backup name, so that a backup by that name is always complete.
status_t MakeIn(const std::string& directory, const std::string& key, bool hidden, int fd, const struct stat& st,
                Backup* backup) {
    SaveSideFiles::RemoveStaleTemporaries(directory, key, hidden);
    std::string temporary;
    int copy = SaveSideFiles::CreateTemporary(directory, key, hidden, &temporary);
    if (copy < 0) return status_from_errno(errno);
    // Held until the save ends, so that FindBackups passes over this one.
    flock(copy, LOCK_EX);
    status_t status = FileIO::Copy(fd, copy, st.st_size);
    if (status == B_OK && fsync(copy) != 0) status = status_from_errno(errno);
    std::string name = SaveSideFiles::BackupNameFor(temporary);
    if (status == B_OK && rename(temporary.c_str(), name.c_str()) != 0) status = status_from_errno(errno);
    if (status != B_OK) {
        close(copy);
        unlink(temporary.c_str());
        return status;
    }
    status = FileIO::SyncDirectory(directory);
    if (status != B_OK) {
        close(copy);
        unlink(name.c_str());
        return status;
    }
    backup->path = name;
    backup->directory = directory;
    backup->fd = copy;
    return B_OK;
}

// Beside the file where its folder takes new files, else in the user's
// backup folder.
status_t Make(const std::string& target, int fd, const struct stat& st, Backup* backup) {
    std::string directory = FileIO::DirectoryOf(target), leaf = FileIO::LeafOf(target);
    status_t status = B_PERMISSION_DENIED;
    if (access(directory.c_str(), W_OK) == 0) {
        status = MakeIn(directory, leaf, true, fd, st, backup);
        // A full disk is full for the other folder too, most likely, but a
        // folder that refuses new files says nothing about it.
        if (status == B_OK ||
            (status != B_PERMISSION_DENIED && status != B_NOT_ALLOWED && status != B_READ_ONLY_DEVICE))
            return status;
    }
    std::string state;
    status = SaveSideFiles::MakeBackupDirectory(&state);
    if (status != B_OK) return status;
    return MakeIn(state, SaveSideFiles::StateKey(leaf, st), false, fd, st, backup);
}

void Remove(Backup* backup) {
    close(backup->fd);
    unlink(backup->path.c_str());
    FileIO::SyncDirectory(backup->directory);
}

status_t Rewrite(int fd, const uint8* bytes, size_t length, off_t oldSize) {
    // Room for a longer document is reserved before any byte changes, and
    // without changing the size, so that a full disk is found early.
    if (off_t(length) > oldSize && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS && errno != EINVAL)
        return status_from_errno(errno);
    status_t status = FileIO::WriteAll(fd, bytes, length);
    if (status == B_OK && ftruncate(fd, off_t(length)) != 0) status = status_from_errno(errno);
    if (status == B_OK && fsync(fd) != 0) status = status_from_errno(errno);
    return status;
}

status_t Restore(int fd, const Backup& backup, off_t oldSize) {
    status_t status = FileIO::Copy(backup.fd, fd, oldSize);
    if (status == B_OK && ftruncate(fd, oldSize) != 0) status = status_from_errno(errno);
    if (status == B_OK && fsync(fd) != 0) status = status_from_errno(errno);
    return status;
}

}  // namespace

status_t Write(const std::string& target, const uint8* bytes, size_t length, FileIdentity* written) {
    // Stopped half way, the file would hold neither its old content nor the new.
    WriteWatch::Unstoppable whole;
    // Never O_CREAT: in a sticky folder the kernel may refuse that on a file
    // of another user (fs.protected_regular) though a plain open is allowed.
    int fd = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);
    struct stat st;
    status_t status = fstat(fd, &st) == 0 ? B_OK : status_from_errno(errno);
    if (status == B_OK && !S_ISREG(st.st_mode)) status = B_UNSUPPORTED_FILE;
    Backup backup;
    if (status == B_OK) status = Make(target, fd, st, &backup);
    if (status != B_OK) {
        close(fd);
        return status;
    }
    status = Rewrite(fd, bytes, length, st.st_size);
    // The kernel drops set-id bits on a write; the owner may set them again.
    if (status == B_OK && st.st_uid == geteuid()) (void)!fchmod(fd, st.st_mode & 07777);
    if (status == B_OK) {
        struct stat now;
        if (written != nullptr && fstat(fd, &now) == 0) *written = FileIdentity::Of(now);
        Remove(&backup);
    } else if (Restore(fd, backup, st.st_size) == B_OK) {
        Remove(&backup);
    } else {
        // The copy is all that is left of the old content: it stays, and the
        // next opening of the file names it.
        close(backup.fd);
    }
    if (close(fd) != 0 && status == B_OK) status = status_from_errno(errno);
    return status;
}

}  // namespace InPlaceSave
