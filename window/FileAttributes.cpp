#include "FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace FileAttributes {

namespace {

// A file's capabilities: the kernel drops them whenever the file is written
// or given another owner, so they are given after both.
const char kCapability[] = "security.capability";

// The inode flags (chattr) that their owner may set, and that say how the
// file is to be kept rather than what the file system did with it.
constexpr int kUserFlags = FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOMP_FL | FS_NOCOW_FL;

// Attribute names, each ending in a zero byte, as listxattr gives them.
// A file system without extended attributes has none.
bool ListNames(int fd, std::vector<std::string>* names) {
    std::vector<char> buffer;
    for (;;) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        buffer.resize(size_t(size) + 1);
        size = flistxattr(fd, buffer.data(), buffer.size());
        if (size < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (size < 0) return false;
        for (ssize_t at = 0; at < size;) {
            std::string name(buffer.data() + at);
            at += ssize_t(name.size()) + 1;
            if (!name.empty()) names->push_back(name);
        }
        return true;
    }
}

bool Read(int fd, const std::string& name, std::vector<char>* value) {
    for (;;) {
        ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value->resize(size_t(size));
        size = fgetxattr(fd, name.c_str(), value->data(), value->size());
        if (size < 0 && errno == ERANGE) continue;
        if (size < 0) return false;
        value->resize(size_t(size));
        return true;
    }
}

}  // namespace

bool GiveOwner(int fd, const struct stat& original) {
    // The group alone may still be given where the owner may not.
    if (fchown(fd, original.st_uid, original.st_gid) != 0) (void)!fchown(fd, uid_t(-1), original.st_gid);
    struct stat now;
    return fstat(fd, &now) == 0 && now.st_uid == original.st_uid && now.st_gid == original.st_gid;
}

bool CopyExtended(int original, int fd) {
    std::vector<std::string> wanted, present;
    if (!ListNames(original, &wanted)) return false;
    if (!ListNames(fd, &present)) return false;
    std::vector<char> value;
    for (const std::string& name : wanted) {
        if (name == kCapability) continue;
        if (!Read(original, name, &value)) return false;
        if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    // What the new file got by itself (a folder's default ACL, say) and the
    // original did not have.
    // Labels of security modules are the system's business and stay.
    for (const std::string& name : present) {
        bool ours = name.rfind("user.", 0) == 0 || name.rfind("system.posix_acl_", 0) == 0;
        if (ours && std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            fremovexattr(fd, name.c_str()) != 0)
            return false;
    }
    return true;
}

bool CopyCapabilities(int original, int fd) {
    std::vector<char> value;
    if (!Read(original, kCapability, &value)) return errno == ENODATA || errno == ENOTSUP;
    return fsetxattr(fd, kCapability, value.data(), value.size(), 0) == 0;
}

bool GiveFlags(int original, int fd) {
    int wanted = 0, flags = 0;
    // A file system without such flags has none to give.
    if (ioctl(original, FS_IOC_GETFLAGS, &wanted) != 0 || (wanted & kUserFlags) == 0) return true;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    int given = (flags & ~kUserFlags) | (wanted & kUserFlags);
    if (given != flags && ioctl(fd, FS_IOC_SETFLAGS, &given) != 0) return false;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kUserFlags) == (wanted & kUserFlags);
}

Privileges ReadPrivileges(int fd, const struct stat& st) {
    Privileges privileges;
    privileges.mode = st.st_mode & 07777;
    privileges.hasCapabilities = Read(fd, kCapability, &privileges.capabilities);
    return privileges;
}

std::vector<std::string> GiveBackPrivileges(int fd, const Privileges& privileges, bool* changed) {
    std::vector<std::string> lost;
    *changed = false;
    struct stat now;
    if (fstat(fd, &now) == 0 && (now.st_mode & 07777) != privileges.mode) {
        *changed = fchmod(fd, privileges.mode) == 0;
        mode_t left = fstat(fd, &now) == 0 ? now.st_mode & 07777 : 0;
        if ((privileges.mode & S_ISUID) != 0 && (left & S_ISUID) == 0) lost.push_back("its set-user-ID bit");
        if ((privileges.mode & S_ISGID) != 0 && (left & S_ISGID) == 0) lost.push_back("its set-group-ID bit");
    }
    std::vector<char> value;
    if (privileges.hasCapabilities && !(Read(fd, kCapability, &value) && value == privileges.capabilities)) {
        if (fsetxattr(fd, kCapability, privileges.capabilities.data(), privileges.capabilities.size(), 0) == 0)
            *changed = true;
        else
            lost.push_back("its file capabilities");
    }
    return lost;
}

bool GiveMode(int fd, const struct stat& original) {
    mode_t mode = original.st_mode & 07777;
    struct stat now;
    return fchmod(fd, mode) == 0 && fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode;
}

}  // namespace FileAttributes
