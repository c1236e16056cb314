/*
 * Copies the relevant fields of a stat result into a snapshot and compares such snapshots, without
 * opening the file or reading its contents.
 */
#include "FileIdentity.h"

FileIdentity FileIdentity::Of(const struct stat& st) {
    FileIdentity identity;
    identity.known = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modified = st.st_mtim;
    return identity;
}

FileIdentity FileIdentity::OfPath(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FileIdentity();
    return Of(st);
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    if (known != other.known) return false;
    // Two unknown identities are equal whatever their other fields hold, so a file still absent
    // counts as unchanged.
    if (!known) return true;
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}
