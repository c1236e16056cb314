/*
 * Picks the folder for recovery files from the environment and gets it ready. Path only builds a
 * name and touches no disk, giving an empty string when neither variable holds an absolute path.
 * Make refuses that empty string, creates what is missing, then has Private check the last two
 * levels.
 */
#include "RecoveryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool RecoveryFolder::Enabled() {
    const char* off = std::getenv("TARNWICKET_NO_RECOVERY");
    return off == nullptr || *off == '\0' || std::strcmp(off, "0") == 0;
}

std::string RecoveryFolder::Path() {
    // A relative XDG_STATE_HOME is to be ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/tarnwicket/recovery";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    return std::string(home) + "/.local/state/tarnwicket/recovery";
}

namespace {

// One of our own folders: a directory, not a link, ours, closed to others.
bool Private(const std::string& path, std::string* reason) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        *reason = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *reason = path + " is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        *reason = path + " belongs to another user";
        return false;
    }
    // Mode 0755 leaves 055 under the mask, so it is narrowed; 0700 leaves 0 and chmod is not
    // called.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
        *reason = path + " can be read by others: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool RecoveryFolder::Make(const std::string& path, std::string* reason) {
    if (path.empty() || path[0] != '/') {
        *reason = "there is no home folder to keep recovery files in";
        return false;
    }
    // For "/a/b" this makes "/a", then "/a/b": the search starts at 1 to pass the root slash, and
    // the last round finds none, so substr takes the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *reason = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    // Checked after the loop, because mkdir's EEXIST is accepted there whatever the existing entry
    // is.
    std::string parent = path.substr(0, path.rfind('/'));
    return Private(parent, reason) && Private(path, reason);
}
