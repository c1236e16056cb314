#include "SaveSideFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <Errors.h>

#include "FileIO.h"

namespace SaveSideFiles {

namespace {

const char kMark[] = ".tarnwicket-";
const char kBackupMark[] = ".tarnwicket-backup-";
const char kRecordMark[] = ".tarnwicket-where";

// Room for the marks, the identity and the process id within 255 bytes.
constexpr size_t kLeafShown = 150;

// Signal 0 only probes. EPERM means the process exists under another user, so ESRCH alone counts
// as gone; a pid of 0 or below would address process groups.
bool ProcessIsGone(long pid) { return pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

bool EndsWith(const std::string& s, const char* end) {
    size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// Reads "<pid>-XXXXXX" (exactly six characters after the dash) from the end
// of `rest`; -1 if it has another form.
long PidOf(const char* rest) {
    char* end = nullptr;
    errno = 0;
    long pid = std::strtol(rest, &end, 10);
    if (end == rest || errno != 0 || *end != '-' || std::strlen(end + 1) != 6 || std::strchr(end + 1, '-') != nullptr)
        return -1;
    return pid;
}

// The identity and process a backup's (or a record's) name carries after
// its mark: "<device>-<inode>-<birth>-<pid>-XXXXXX"; false for other forms.
bool ParseTail(const std::string& tail, std::string* identity, long* pid) {
    size_t at = 0;
    for (int part = 0; part < 3; part++) {
        size_t dash = tail.find('-', at);
        if (dash == std::string::npos || dash == at || tail.find_first_not_of("0123456789abcdef", at) != dash)
            return false;
        at = dash + 1;
    }
    *identity = tail.substr(0, at - 1);
    *pid = PidOf(tail.c_str() + at);
    return *pid > 0;
}

bool ParseBackup(const std::string& name, std::string* identity, long* pid) {
    size_t mark = name.rfind(kBackupMark);
    return mark != std::string::npos && mark > 0 &&
           ParseTail(name.substr(mark + sizeof kBackupMark - 1), identity, pid);
}

std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strstr(entry->d_name, kMark) != nullptr) names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Whether a save still holds the side file at `path` open: it keeps it
// locked. A file we cannot open is judged by its process alone.
bool InUse(const std::string& path, const struct stat& st, long pid) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return !ProcessIsGone(pid);
    struct stat now;
    bool locked = fstat(fd, &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev ||
                  flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return locked;
}

std::string Key(dev_t device, ino_t inode, const struct statx_timestamp& birth, bool hasBirth) {
    unsigned long long born = hasBirth ? (unsigned long long)birth.tv_sec * 1000000000ull + birth.tv_nsec : 0;
    char key[64];
    std::snprintf(key, sizeof key, "%llx-%llx-%llx", (unsigned long long)device, (unsigned long long)inode, born);
    return key;
}

std::string IdentityOfPath(const std::string& path, const struct stat& st) {
    struct statx sx;
    bool born = statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0;
    return Key(st.st_dev, st.st_ino, sx.stx_btime, born);
}

// A backup at `path` counts if it is a regular file of its own (one name,
// not a link) that we or the file's owner made, and no save is using it.
bool Trusted(const std::string& path, long pid, uid_t fileOwner) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (st.st_uid != geteuid() && st.st_uid != fileOwner) return false;
    return !InUse(path, st, pid);
}

// The path a record in the backup directory points at: a link of ours.
std::string RecordedPath(const std::string& record) {
    struct stat st;
    if (lstat(record.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != geteuid()) return std::string();
    char target[PATH_MAX];
    ssize_t n = readlink(record.c_str(), target, sizeof target - 1);
    if (n <= 0) return std::string();
    target[n] = 0;
    return target;
}

std::string RecordName(const std::string& backupPath) {
    std::string identity;
    long pid = 0;
    std::string leaf = FileIO::LeafOf(backupPath);
    if (!ParseBackup(leaf, &identity, &pid)) return std::string();
    return identity + "-" + leaf.substr(leaf.size() - 6 - 1 - std::to_string(pid).size()) + kRecordMark;
}

}  // namespace

int CreateTemporary(const std::string& directory, const std::string& leaf, bool hidden, std::string* path) {
    *path = directory + "/" + (hidden ? "." : "");
    path->append(leaf, 0, kLeafShown);
    *path += kMark + std::to_string(long(getpid())) + "-XXXXXX";
    int fd = mkostemp(path->data(), O_CLOEXEC);
    if (fd >= 0) flock(fd, LOCK_EX);
    return fd;
}

std::string IdentityOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return "0-0-0";
    struct statx sx;
    bool born = statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0;
    return Key(st.st_dev, st.st_ino, sx.stx_btime, born);
}

std::string BackupNameFor(const std::string& temporaryPath, const std::string& identity) {
    size_t mark = temporaryPath.rfind(kMark);
    if (mark == std::string::npos) return temporaryPath + ".backup";
    return temporaryPath.substr(0, mark) + kBackupMark + identity + "-" + temporaryPath.substr(mark + sizeof kMark - 1);
}

void RemoveStaleTemporaries(const std::string& directory, bool hidden) {
    for (const std::string& name : Names(directory)) {
        size_t mark = name.rfind(kMark);
        if ((hidden && name[0] != '.') || mark == 0) continue;
        long pid = PidOf(name.c_str() + mark + sizeof kMark - 1);
        if (pid <= 0 || !ProcessIsGone(pid)) continue;
        std::string path = directory + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (!InUse(path, st, pid)) unlink(path.c_str());
    }
}

// A relative or unset variable is passed over, down to the home in the password entry; an empty
// result means no absolute base was found.
std::string BackupDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            struct passwd* user = getpwuid(geteuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') return std::string();
        base = std::string(home) + "/.local/state";
    }
    return base + "/tarnwicket/backup";
}

status_t MakeBackupDirectory(std::string* directory) {
    *directory = BackupDirectory();
    if (directory->empty()) return B_ENTRY_NOT_FOUND;
    // Each missing level in turn; the backups are private to the user.
    for (size_t slash = 1; slash != std::string::npos;) {
        // The path /home/u/x gives /home, /home/u and /home/u/x: the last search finds no slash,
        // so substr takes the whole path and the loop ends.
        slash = directory->find('/', slash + 1);
        std::string level = directory->substr(0, slash);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return status_from_errno(errno);
    }
    struct stat st;
    if (stat(directory->c_str(), &st) != 0) return status_from_errno(errno);
    return S_ISDIR(st.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}

void Record(const std::string& backupPath) {
    std::string state, name = RecordName(backupPath);
    if (name.empty() || MakeBackupDirectory(&state) != B_OK) return;
    char absolute[PATH_MAX];
    if (realpath(backupPath.c_str(), absolute) == nullptr) return;
    // Not flushed: a record lost to a power cut leaves the backup beside the
    // file, found from the name it was saved under.
    (void)!symlink(absolute, (state + "/" + name).c_str());
}

void Forget(const std::string& backupPath) {
    std::string state = BackupDirectory(), name = RecordName(backupPath);
    if (!state.empty() && !name.empty()) unlink((state + "/" + name).c_str());
}

std::vector<std::string> FindBackups(const std::string& path) {
    std::vector<std::string> found;
    char resolved[PATH_MAX];
    struct stat st;
    if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &st) != 0) return found;
    std::string identity = IdentityOfPath(resolved, st), leaf = FileIO::LeafOf(resolved);
    // Backups named before names carried the file's identity still count
    // where their name is not ambiguous: beside the file under its whole
    // leaf (names were cut at 200 bytes), in the backup folder under its
    // device and inode.
    char id[48];
    std::snprintf(id, sizeof id, "%llx-%llx-", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
    std::string besideBefore = leaf.size() < 200 ? "." + leaf + kBackupMark : std::string();
    std::string stateBefore = id + leaf.substr(0, 160) + kBackupMark;
    auto consider = [&](const std::string& backup, const std::string& before) {
        std::string of, name = FileIO::LeafOf(backup);
        long pid = 0;
        bool ours = ParseBackup(name, &of, &pid) && of == identity;
        if (!ours && !before.empty() && name.compare(0, before.size(), before) == 0)
            ours = (pid = PidOf(name.c_str() + before.size())) > 0;
        if (ours && Trusted(backup, pid, st.st_uid) && std::find(found.begin(), found.end(), backup) == found.end())
            found.push_back(backup);
    };
    std::string directory = FileIO::DirectoryOf(resolved);
    for (const std::string& name : Names(directory))
        if (name[0] == '.') consider(directory + "/" + name, besideBefore);
    std::string state = BackupDirectory();
    if (!state.empty()) {
        for (const std::string& name : Names(state)) {
            if (!EndsWith(name, kRecordMark)) {
                consider(state + "/" + name, stateBefore);
                continue;
            }
            if (name.compare(0, identity.size() + 1, identity + "-") != 0) continue;
            std::string record = state + "/" + name, backup = RecordedPath(record);
            struct stat there;
            // The backup went without its record (a save killed in between).
            if (!backup.empty() && lstat(backup.c_str(), &there) != 0 && errno == ENOENT)
                unlink(record.c_str());
            else if (!backup.empty())
                consider(backup, std::string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace SaveSideFiles
