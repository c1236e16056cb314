#include "SaveTarget.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include <Errors.h>

#include "DocumentFile.h"
#include "FileIO.h"

namespace {

using FileIO::DirectoryOf;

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

void Pause(long milliseconds) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

status_t SaveTarget::Open(const entry_ref& directory, const char* name) {
    Close();
    if (!DocumentFile::IsValidName(name)) return B_BAD_VALUE;
    std::string start = directory.Path() + "/" + name;
    // The entry may change while we look at it or wait for the lock: a link
    // retargeted, the file replaced by another save's rename. Each change
    // sends us round again; only an entry that keeps changing gives up.
    for (int round = 0; round < 100; round++) {
        bool again = false;
        status_t status = OpenOnce(start, &again);
        if (!again) return status;
    }
    return B_BUSY;
}

status_t SaveTarget::OpenOnce(const std::string& start, bool* again) {
    path = start;
    status_t status = ResolveLinks(&path);
    if (status != B_OK) return status;
    struct stat now;
    if (stat(path.c_str(), &now) != 0) return errno == ENOENT ? B_OK : status_from_errno(errno);
    if (S_ISDIR(now.st_mode)) return B_IS_A_DIRECTORY;
    // Never write into a device or a FIFO: that could block or do harm.
    if (!S_ISREG(now.st_mode)) return B_UNSUPPORTED_FILE;
    // Replacing by rename needs only the folder's permission; a file we may
    // not write must stay as it is all the same.
    if (access(path.c_str(), W_OK) != 0) return status_from_errno(errno);

    // Never O_CREAT: in a sticky folder the kernel may refuse that on a file
    // of another user (fs.protected_regular) though a plain open is allowed.
    // A file we may write but not read is opened for writing only, a running
    // program for reading only: neither can be rewritten in place, but both
    // can be replaced.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    writable = true;
    rewriteError = B_OK;
    fd = open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == ETXTBSY)) {
        rewriteError = status_from_errno(errno);
        writable = errno == EACCES;
        fd = open(path.c_str(), (writable ? O_WRONLY : O_RDONLY) | flags);
    }
    status = Lock();
    if (status == B_OK && fstat(fd, &st) != 0) status = status_from_errno(errno);
    if (status == B_OK && !S_ISREG(st.st_mode)) status = B_UNSUPPORTED_FILE;
    if (status == B_OK) {
        // Still the file the name leads to? A save that held the lock
        // before us may have renamed a new file over this one.
        std::string current = start;
        bool same = ResolveLinks(&current) == B_OK && current == path && stat(path.c_str(), &now) == 0 &&
                    now.st_dev == st.st_dev && now.st_ino == st.st_ino;
        if (!same) {
            *again = true;
            status = B_BUSY;
        }
    }
    if (status != B_OK) Close();
    return status;
}

status_t SaveTarget::Lock() {
    struct flock lock = {};
    lock.l_type = writable ? F_WRLCK : F_RDLCK;  // a read lock still keeps writers out
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    // Polled rather than waited for in the kernel, so that a lock somebody
    // holds for ever ends in an answer, not a window that never wakes.
    long waited = 0, pause = 1;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return B_OK;
        if (errno == EINTR) continue;
        // A file system without locks: the save goes on unlocked, as every
        // save did before locks.
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return B_OK;
        if (errno != EAGAIN && errno != EACCES) return status_from_errno(errno);
        if (waited >= lockWaitMs) return B_BUSY;
        Pause(pause);
        waited += pause;
        pause = pause < 32 ? pause * 2 : 32;
    }
}

void SaveTarget::Close() {
    // Closing the one descriptor of the opening releases its lock.
    if (fd >= 0) close(fd);
    fd = -1;
    writable = false;
    rewriteError = B_OK;
}
