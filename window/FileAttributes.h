// Giving a replacement file what the original had besides its bytes: owner,
// group, permissions and extended attributes (POSIX ACLs are the extended
// attributes system.posix_acl_*, so they come along). Each returns false when
// the result differs from the original, for instance because an ordinary user
// may not give a file away; the caller then rewrites the original in place.
#pragma once

#include <string>

#include <sys/stat.h>

namespace FileAttributes {

bool GiveOwner(int fd, const struct stat& original);
bool CopyExtended(int original, int fd);
bool GiveMode(int fd, const struct stat& original);

}  // namespace FileAttributes
