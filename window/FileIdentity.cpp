/*
 * Turns stat results into snapshots and compares them, so a changed file shows as inequality
 * without its contents being read.
 */
#include "FileIdentity.h"

FileIdentity FileIdentity::Of(const struct stat& st) {
    FileIdentity identity;
    identity.known = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modified = st.st_mtim;
    identity.changed = st.st_ctim;
    return identity;
}

FileIdentity FileIdentity::OfPath(const std::string& path) {
    struct stat st;
    // Any stat failure, not only a missing file, ends as unknown, just as a directory does.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FileIdentity();
    return Of(st);
}

namespace {

bool Same(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    if (known != other.known) return false;
    // Two unknowns are equal: a file absent at both looks counts as unchanged, one that vanished
    // between them does not.
    if (!known) return true;
    return device == other.device && inode == other.inode && size == other.size && Same(modified, other.modified) &&
           Same(changed, other.changed);
}
