#include "InPlaceSave.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

#include "FileAttributes.h"
#include "FileIO.h"
#include "SaveSource.h"
#include "SaveSideFiles.h"
#include "SaveTarget.h"
#include "WriteWatch.h"

namespace InPlaceSave {

namespace {

struct Backup {
    std::string path;
    std::string directory;
    bool recorded = false;  // beside the file, and recorded in the backup directory
    int fd = -1;
};

// The old content of `fd` copied to a temporary, flushed, and renamed to its
// backup name, so that a backup by that name is always complete.
status_t MakeIn(const std::string& directory, const std::string& leaf, bool beside, int fd, const struct stat& st,
                Backup* backup) {
    SaveSideFiles::RemoveStaleTemporaries(directory, beside);
    std::string temporary;
    // Locked until the save ends, so that FindBackups passes over this one.
    int copy = SaveSideFiles::CreateTemporary(directory, leaf, beside, &temporary);
    if (copy < 0) return status_from_errno(errno);
    status_t status = FileIO::Copy(fd, copy, st.st_size);
    if (status == B_OK && fsync(copy) != 0) status = status_from_errno(errno);
    std::string name = SaveSideFiles::BackupNameFor(temporary, SaveSideFiles::IdentityOf(fd));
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
    if (beside) SaveSideFiles::Record(name);
    backup->path = name;
    backup->directory = directory;
    backup->recorded = beside;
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
    return MakeIn(state, leaf, false, fd, st, backup);
}

void Remove(Backup* backup) {
    close(backup->fd);
    unlink(backup->path.c_str());
    FileIO::SyncDirectory(backup->directory);
    if (backup->recorded) SaveSideFiles::Forget(backup->path);
}

status_t Rewrite(int fd, const SaveSource& source, off_t oldSize, int original) {
    // Room for a longer document is reserved before any byte changes, and
    // without changing the size, so that a full disk is found early; a
    // document with holes is checked against the free space instead, as
    // reserving would fill them.
    off_t length = off_t(source.Length());
    if (source.DataBytes() < source.Length()) {
        if (!FileIO::HasRoom(fd, source.DataBytes() - oldSize)) return B_DEVICE_FULL;
    } else if (length > oldSize && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) != 0 && errno != EOPNOTSUPP &&
               errno != ENOSYS && errno != EINVAL) {
        return status_from_errno(errno);
    }
    SaveSource::InPlace inPlace{original};
    status_t status = source.WriteTo(fd, &inPlace);
    if (status == B_OK && ftruncate(fd, length) != 0) status = status_from_errno(errno);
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

status_t Write(const SaveTarget& target, const SaveSource& source, FileIdentity* written,
               std::vector<std::string>* notKept) {
    if (target.RewriteError() != B_OK) return target.RewriteError();
    int fd = target.Descriptor();
    const struct stat& st = target.Status();
    FileAttributes::Privileges privileges = FileAttributes::ReadPrivileges(fd, st);
    Backup backup;
    status_t status = Make(target.Path(), fd, st, &backup);
    if (status != B_OK) return status;
    status = Rewrite(fd, source, st.st_size, backup.fd);
    if (status == B_OK) {
        bool changed = false;
        std::vector<std::string> lost = FileAttributes::GiveBackPrivileges(fd, privileges, &changed);
        if (notKept != nullptr) *notKept = lost;
        // What was given back is flushed too, before the backup goes.
        if (changed && fsync(fd) != 0) status = status_from_errno(errno);
    }
    if (status == B_OK) {
        struct stat now;
        if (written != nullptr && fstat(fd, &now) == 0) *written = FileIdentity::Of(now);
        Remove(&backup);
    } else if (Restore(fd, backup, st.st_size) == B_OK) {
        bool changed = false;
        FileAttributes::GiveBackPrivileges(fd, privileges, &changed);
        Remove(&backup);
    } else {
        // The copy is all that is left of the old content: it stays, and the
        // next opening of the file names it.
        close(backup.fd);
    }
    return status;
}

}  // namespace InPlaceSave
