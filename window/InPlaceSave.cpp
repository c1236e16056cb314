#include "InPlaceSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

#include "FileAttributes.h"
#include "FileIO.h"
#include "RangeBackup.h"
#include "SaveSideFiles.h"
#include "SaveSource.h"
#include "SaveTarget.h"
#include "WriteWatch.h"

namespace InPlaceSave {

namespace {

struct Backup {
    std::string path;
    std::string directory;
    bool recorded = false;  // beside the file, and recorded in the backup directory
    int fd = -1;
    RangeBackup range;
};

// The old bytes of `fd` in the range copied to a temporary, flushed, and
// renamed to its backup name, so that a backup by that name is always
// complete. Refused with *noRoom set before anything is written when the
// folder's disk has no room for it.
status_t MakeIn(const std::string& directory, const std::string& leaf, bool beside, int fd, const RangeBackup& range,
                Backup* backup, NoRoom* noRoom) {
    SaveSideFiles::RemoveStaleTemporaries(directory, beside);
    std::string temporary;
    // Locked until the save ends, so that FindBackups passes over this one.
    int copy = SaveSideFiles::CreateTemporary(directory, leaf, beside, &temporary);
    if (copy < 0) return status_from_errno(errno);
    int64 needed = range.BytesOnDisk(FileIO::DataIn(fd, range.offset, range.offset + range.length));
    status_t status = B_OK;
    if (!FileIO::HasRoom(copy, needed)) {
        noRoom->bytes = needed;
        noRoom->folder = directory;
        status = B_DEVICE_FULL;
    }
    if (status == B_OK) status = range.Write(fd, copy);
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
    backup->range = range;
    return B_OK;
}

// Beside the file where its folder takes new files, else in the user's
// backup folder; there too when the disk beside the file has no room.
status_t Make(const std::string& target, int fd, const RangeBackup& range, Backup* backup, NoRoom* noRoom) {
    std::string directory = FileIO::DirectoryOf(target), leaf = FileIO::LeafOf(target);
    status_t status = B_PERMISSION_DENIED;
    NoRoom besideRoom;
    if (access(directory.c_str(), W_OK) == 0) {
        status = MakeIn(directory, leaf, true, fd, range, backup, &besideRoom);
        // A full disk is full for the other folder too, most likely, but a
        // folder that refuses new files says nothing about it, and a refusal
        // before writing costs nothing to try again.
        if (status == B_OK || (besideRoom.bytes == 0 && status != B_PERMISSION_DENIED && status != B_NOT_ALLOWED &&
                               status != B_READ_ONLY_DEVICE))
            return status;
    }
    std::string state;
    NoRoom stateRoom;
    status_t stateStatus = SaveSideFiles::MakeBackupDirectory(&state);
    if (stateStatus == B_OK) stateStatus = MakeIn(state, leaf, false, fd, range, backup, &stateRoom);
    if (stateStatus == B_OK) return B_OK;
    // The user hears of the disk where the backup was to go first.
    if (besideRoom.bytes > 0) {
        *noRoom = besideRoom;
        return B_DEVICE_FULL;
    }
    *noRoom = stateRoom;
    return stateStatus;
}

void Remove(Backup* backup) {
    close(backup->fd);
    unlink(backup->path.c_str());
    FileIO::SyncDirectory(backup->directory);
    if (backup->recorded) SaveSideFiles::Forget(backup->path);
}

// Once the file holds a whole document again, the part an earlier,
// interrupted save kept is of content that is gone: put back now, it would
// mix. Whole copies stay, as copies of what the file once was.
void RemovePartsOfOlderContent(const std::string& path) {
    for (const std::string& older : SaveSideFiles::FindBackups(path)) {
        int fd = open(older.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        RangeBackup range;
        bool part = fd >= 0 && RangeBackup::Read(fd, &range) == B_OK && !range.Whole();
        if (fd >= 0) close(fd);
        if (!part) continue;
        unlink(older.c_str());
        FileIO::SyncDirectory(FileIO::DirectoryOf(older));
        SaveSideFiles::Forget(older);
    }
}

status_t Rewrite(int fd, const SaveSource& source, off_t oldSize, const Backup& backup, int64 first, int64 end) {
    // Room for a longer document is reserved before any byte changes, and
    // without changing the size, so that a full disk is found early (over
    // the part that is written, whose holes the write fills anyway); a
    // document with holes is checked against the free space instead, as
    // reserving would fill them.
    off_t length = off_t(source.Length());
    if (source.DataBytes() < source.Length()) {
        if (!FileIO::HasRoom(fd, source.DataBytes() - oldSize)) return B_DEVICE_FULL;
    } else if (length > oldSize && fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(first), length - off_t(first)) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        return status_from_errno(errno);
    }
    const RangeBackup& range = backup.range;
    SaveSource::InPlace inPlace{backup.fd, range.offset, range.offset + range.length, range.at, first, end};
    status_t status = source.WriteTo(fd, &inPlace);
    if (status == B_OK && ftruncate(fd, length) != 0) status = status_from_errno(errno);
    if (status == B_OK && fsync(fd) != 0) status = status_from_errno(errno);
    return status;
}

// What the rewrite can change of the old file, given the part of the new
// content that differs from it: from the first changed byte to the last,
// or to the old end when the file gets shorter (the cut bytes go too).
RangeBackup RangeFor(int fd, int64 oldSize, int64 newSize, int64 first, int64 end) {
    int64 from = std::min(first, oldSize);
    int64 to = newSize < oldSize ? oldSize : std::min(end, oldSize);
    return RangeBackup::Of(SaveSideFiles::IdentityOf(fd), oldSize, from, std::max(to, from) - from);
}

}  // namespace

status_t Write(const SaveTarget& target, const SaveSource& source, FileIdentity* written,
               std::vector<std::string>* notKept, NoRoom* noRoom) {
    if (target.RewriteError() != B_OK) return target.RewriteError();
    int fd = target.Descriptor();
    const struct stat& st = target.Status();
    FileAttributes::Privileges privileges = FileAttributes::ReadPrivileges(fd, st);
    int64 first = 0, end = 0;
    status_t status = source.ChangedRange(fd, st.st_size, &first, &end);
    if (status != B_OK) return status;
    Backup backup;
    NoRoom room;
    status = Make(target.Path(), fd, RangeFor(fd, st.st_size, source.Length(), first, end), &backup, &room);
    if (status != B_OK) {
        if (noRoom != nullptr) *noRoom = room;
        return status;
    }
    status = Rewrite(fd, source, st.st_size, backup, first, end);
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
        RemovePartsOfOlderContent(target.Path());
    } else if (backup.range.PutBack(backup.fd, fd) == B_OK) {
        bool changed = false;
        FileAttributes::GiveBackPrivileges(fd, privileges, &changed);
        Remove(&backup);
    } else {
        // The copy is all that is left of the old bytes: it stays, and the
        // next opening of the file offers to put it back.
        close(backup.fd);
    }
    return status;
}

status_t PutBack(const std::string& path, const std::vector<std::string>& backups) {
    int file = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) return status_from_errno(errno);
    struct stat st;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    status_t status = B_OK;
    if (fstat(file, &st) != 0)
        status = status_from_errno(errno);
    else if (!S_ISREG(st.st_mode))
        status = B_UNSUPPORTED_FILE;
    else if (fcntl(file, F_OFD_SETLK, &lock) != 0)
        status = errno == EAGAIN || errno == EACCES ? B_BUSY : status_from_errno(errno);
    // The latest save's backup holds what the earlier ones left.
    std::vector<std::pair<struct timespec, std::string>> order;
    for (const std::string& backup : backups) {
        struct stat b {};
        stat(backup.c_str(), &b);
        order.push_back({b.st_mtim, backup});
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec : a.first.tv_nsec > b.first.tv_nsec;
    });
    std::string identity = SaveSideFiles::IdentityOf(file);
    for (size_t i = 0; i < order.size() && status == B_OK; i++) {
        const std::string& backupPath = order[i].second;
        int backup = open(backupPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (backup < 0) {
            status = status_from_errno(errno);
            break;
        }
        RangeBackup range;
        status = RangeBackup::Read(backup, &range);
        if (status == B_OK && !range.identity.empty() && range.identity != identity) status = B_BAD_DATA;
        if (status == B_OK) status = range.PutBack(backup, file);
        close(backup);
        if (status != B_OK) break;
        unlink(backupPath.c_str());
        FileIO::SyncDirectory(FileIO::DirectoryOf(backupPath));
        SaveSideFiles::Forget(backupPath);
    }
    close(file);
    return status;
}

}  // namespace InPlaceSave
