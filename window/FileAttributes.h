// Giving a replacement file what the original had besides its bytes: owner,
// group, permissions, extended attributes (POSIX ACLs are the extended
// attributes system.posix_acl_*, so they come along) and inode flags. The
// Give and Copy functions return false when the result differs from the
// original, for instance because an ordinary user may not give a file away;
// the caller then rewrites the original in place. And giving back what a
// rewrite in place takes from a file.
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

namespace FileAttributes {

bool GiveOwner(int fd, const struct stat& original);
// Every extended attribute but the file capabilities, which a write of the
// bytes would drop again: CopyCapabilities gives them once the bytes are in.
bool CopyExtended(int original, int fd);
bool CopyCapabilities(int original, int fd);
// The inode flags an owner may set (chattr's c, S, d, A, m, C); before the
// bytes, as some can be set only on an empty file.
bool GiveFlags(int original, int fd);
bool GiveMode(int fd, const struct stat& original);

// What the kernel takes from a file rewritten in place: its set-id bits
// (unless the writer may set them) and its file capabilities.
struct Privileges {
    mode_t mode = 0;
    bool hasCapabilities = false;
    std::vector<char> capabilities;
};
Privileges ReadPrivileges(int fd, const struct stat& st);
// Gives back what the rewrite took, as far as we may; returns what could not
// be, in words for an alert ("its file capabilities"), and sets *changed when
// something was given back.
std::vector<std::string> GiveBackPrivileges(int fd, const Privileges& privileges, bool* changed);

}  // namespace FileAttributes
