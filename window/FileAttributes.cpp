#include "FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace FileAttributes {

namespace {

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

bool GiveMode(int fd, const struct stat& original) {
    mode_t mode = original.st_mode & 07777;
    struct stat now;
    return fchmod(fd, mode) == 0 && fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode;
}

}  // namespace FileAttributes
