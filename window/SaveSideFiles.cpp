/*
 * Names, creates, finds and clears the temporaries and backups that a save keeps beside a file or
 * in the user's state folder. Matching goes by name prefix, so a search must use the directory,
 * key and hidden flag the file was created with. The process id in each name, and for backups a
 * lock too, tells leftovers from a running save. InPlaceSave clears stale temporaries, fills a new
 * one and renames it to its backup name; FindBackups later lists those not in use.
 */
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
const char kBackupMark[] = "backup-";

// Every side file's name stays within 255 bytes whatever the leaf's length.
std::string Prefix(const std::string& key, bool hidden) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about
    // a literal put in front of a temporary string.
    std::string prefix = hidden ? "." : "";
    // With the dot and kMark this makes at most 213 bytes; the backup mark, a 19-digit pid, a dash
    // and six characters bring it to 246.
    prefix.append(key, 0, 200);
    prefix += kMark;
    return prefix;
}

// Signal 0 only probes. EPERM means the process exists under another user, so ESRCH alone counts
// as gone; a pid of 0 or below would address process groups.
bool ProcessIsGone(long pid) { return pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// Reads "<pid>-XXXXXX" (exactly six characters after the dash); -1 if the
// rest of a name has another form.
long PidOf(const char* rest) {
    char* end = nullptr;
    errno = 0;
    long pid = std::strtol(rest, &end, 10);
    // "42-ab12cd" gives 42. "backup-42-ab12cd" has no leading digits and gives -1, which keeps
    // RemoveStaleTemporaries away from backups that share its prefix.
    if (end == rest || errno != 0 || *end != '-' || std::strlen(end + 1) != 6) return -1;
    return pid;
}

std::vector<std::string> Names(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// A save holds a lock on its backup while it runs. A backup we cannot open
// (another user's) is judged by its process alone.
bool InUse(const std::string& path, long pid) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return !ProcessIsGone(pid);
    // A shared lock is refused while the save holds its exclusive one. The kernel drops that lock
    // when the process dies, so a killed save's backup reads as free.
    bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return locked;
}

void AddBackups(const std::string& directory, const std::string& key, bool hidden, std::vector<std::string>* found) {
    std::string prefix = Prefix(key, hidden) + kBackupMark;
    for (const std::string& name : Names(directory, prefix)) {
        std::string path = directory + "/" + name;
        long pid = PidOf(name.c_str() + prefix.size());
        if (pid > 0 && !InUse(path, pid)) found->push_back(path);
    }
}

}  // namespace

int CreateTemporary(const std::string& directory, const std::string& key, bool hidden, std::string* path) {
    *path = directory + "/" + Prefix(key, hidden) + std::to_string(long(getpid())) + "-XXXXXX";
    // mkostemp replaces the X's in place, so *path ends up as the real name; on failure it returns
    // -1 with errno set for the caller.
    return mkostemp(path->data(), O_CLOEXEC);
}

std::string BackupNameFor(const std::string& temporaryPath) {
    // The leaf may contain the mark too, so the last one is taken.
    size_t mark = temporaryPath.rfind(kMark);
    if (mark == std::string::npos) return temporaryPath + ".backup";
    mark += sizeof kMark - 1;
    return temporaryPath.substr(0, mark) + kBackupMark + temporaryPath.substr(mark);
}

void RemoveStaleTemporaries(const std::string& directory, const std::string& key, bool hidden) {
    std::string prefix = Prefix(key, hidden);
    for (const std::string& name : Names(directory, prefix)) {
        long pid = PidOf(name.c_str() + prefix.size());
        if (pid > 0 && ProcessIsGone(pid)) unlink((directory + "/" + name).c_str());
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

// Files from different folders share the backup folder, so device and inode keep equal names
// apart: device 0x801, inode 0x2a and a.txt give 801-2a-a.txt. At most 34 + 160 bytes long, the
// key escapes Prefix's cut at 200.
std::string StateKey(const std::string& leaf, const struct stat& st) {
    char id[48];
    std::snprintf(id, sizeof id, "%llx-%llx-", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
    return id + leaf.substr(0, 160);
}

std::vector<std::string> FindBackups(const std::string& path) {
    std::vector<std::string> found;
    char resolved[PATH_MAX];
    struct stat st;
    // Links are resolved first because a save puts its backup beside the real file.
    if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &st) != 0) return found;
    std::string directory = FileIO::DirectoryOf(resolved), leaf = FileIO::LeafOf(resolved);
    AddBackups(directory, leaf, true, &found);
    std::string state = BackupDirectory();
    if (!state.empty()) AddBackups(state, StateKey(leaf, st), false, &found);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace SaveSideFiles
