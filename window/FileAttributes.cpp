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
bool ListNames(ssize_t (*list)(const void*, char*, size_t), const void* of, std::vector<std::string>* names) {
    std::vector<char> buffer;
    for (;;) {
        ssize_t size = list(of, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        buffer.resize(size_t(size) + 1);
        size = list(of, buffer.data(), buffer.size());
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

ssize_t ListPath(const void* path, char* buffer, size_t size) {
    return listxattr(static_cast<const char*>(path), buffer, size);
}

ssize_t ListFd(const void* fd, char* buffer, size_t size) {
    return flistxattr(*static_cast<const int*>(fd), buffer, size);
}

bool Read(const std::string& path, const std::string& name, std::vector<char>* value) {
    for (;;) {
        ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value->resize(size_t(size));
        size = getxattr(path.c_str(), name.c_str(), value->data(), value->size());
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

bool CopyExtended(const std::string& originalPath, int fd) {
    std::vector<std::string> wanted, present;
    if (!ListNames(ListPath, originalPath.c_str(), &wanted)) return false;
    if (!ListNames(ListFd, &fd, &present)) return false;
    std::vector<char> value;
    for (const std::string& name : wanted) {
        if (!Read(originalPath, name, &value)) return false;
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
