/*
 * Keeps a file-system entry as an absolute, normalised path plus a status, and asks the system
 * about it on each query instead of holding it open. The SetTo overloads for refs and directories
 * end in the path overload, which checks lengths, follows links on request and tests the parent
 * directory. Methods that need just the name work once a path is stored, even if the status is an
 * error; those that touch the file system want B_OK first.
 */
#include <Entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <Directory.h>

#include "StoragePaths.h"

using namespace platform;

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkDepth = 40;

// Follows the leaf of path while it is a symbolic link. A dangling link ends
// at the path it names (an entry that does not exist).
status_t resolve_links(std::string* path) {
    // Each pass replaces the path by one link's target, read relative to the directory holding the
    // link: /a/b pointing to ../c becomes /c. Two links naming each other use up the passes and
    // end in B_LINK_LIMIT.
    for (int depth = 0; depth < kMaxLinkDepth; depth++) {
        struct stat st;
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return B_OK;
        // One byte more than the reported size tells a complete target from a cut one: a 3-byte
        // target gets 4 bytes, and a readlink result of 4 means it may have grown since lstat.
        // Links that report size 0 get room for a full path.
        size_t capacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : size_t(B_PATH_NAME_LENGTH);
        std::vector<char> target(capacity);
        ssize_t length = readlink(path->c_str(), target.data(), target.size());
        if (length < 0) return status_from_errno(errno);
        if (static_cast<size_t>(length) >= target.size()) return B_NAME_TOO_LONG;
        *path = normalize_path(std::string(target.data(), length), parent_path(*path));
    }
    return B_LINK_LIMIT;
}

// An entry can be named when its directory exists; the entry itself need not.
status_t check_parent(const std::string& path) {
    if (path == "/") return B_OK;
    struct stat st;
    // stat, not lstat, so a link to a directory serves as a parent.
    if (stat(parent_path(path).c_str(), &st) != 0) return status_from_errno(errno);
    if (!S_ISDIR(st.st_mode)) return B_NOT_A_DIRECTORY;
    return B_OK;
}

}  // namespace

BEntry::BEntry() = default;

BEntry::BEntry(const entry_ref* ref, bool traverse) { SetTo(ref, traverse); }

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse) { SetTo(dir, path, traverse); }

BEntry::BEntry(const char* path, bool traverse) { SetTo(path, traverse); }

BEntry::~BEntry() = default;

status_t BEntry::SetTo(const entry_ref* ref, bool traverse) {
    if (ref == nullptr || !ref->IsSet()) {
        Unset();
        return status = B_BAD_VALUE;
    }
    std::string full = path_of_ref(*ref);
    return SetTo(full.c_str(), traverse);
}

status_t BEntry::SetTo(const BDirectory* dir, const char* relative, bool traverse) {
    if (dir == nullptr || relative == nullptr) {
        Unset();
        return status = B_BAD_VALUE;
    }
    if (dir->InitCheck() != B_OK) {
        Unset();
        return status = dir->InitCheck();
    }
    // An absolute path leaves the directory out of account, though dir must still be initialised
    // to get here.
    if (relative[0] == '/') return SetTo(relative, traverse);
    std::string full = normalize_path(relative, dir->Path());
    return SetTo(full.c_str(), traverse);
}

status_t BEntry::SetTo(const char* newPath, bool traverse) {
    Unset();
    if (newPath == nullptr || newPath[0] == '\0') return status = B_BAD_VALUE;
    std::string full = normalize_path(newPath);
    status_t result = check_path_length(full);
    if (result == B_OK && traverse) result = resolve_links(&full);
    // Checked again because a followed link can lead to a longer path. A failure up to here leaves
    // entryPath empty, so GetPath answers B_NO_INIT while InitCheck tells the real cause.
    if (result == B_OK) result = check_path_length(full);
    if (result != B_OK) return status = result;
    // The name is kept even when the directory is missing, so that callers
    // can still say which file could not be found.
    entryPath = full;
    return status = check_parent(full);
}

void BEntry::Unset() {
    entryPath.clear();
    status = B_NO_INIT;
}

status_t BEntry::InitCheck() const { return status; }

// lstat looks at the link itself, so a dangling link exists, and a link to a file is not IsFile
// unless SetTo traversed it.
bool BEntry::Exists() const {
    struct stat st;
    return status == B_OK && lstat(entryPath.c_str(), &st) == 0;
}

bool BEntry::IsFile() const {
    struct stat st;
    return status == B_OK && lstat(entryPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool BEntry::IsDirectory() const {
    struct stat st;
    return status == B_OK && lstat(entryPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool BEntry::IsSymLink() const {
    struct stat st;
    return status == B_OK && lstat(entryPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

status_t BEntry::GetName(char* buffer) const {
    if (buffer == nullptr) return B_BAD_VALUE;
    // Tests the path, not the status, so an entry in a missing directory still gives its name.
    if (entryPath.empty()) return B_NO_INIT;
    std::string name = entryPath == "/" ? "/" : leaf_name(entryPath);
    // Lengths are checked when the path is set, so the name always fits.
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return B_OK;
}

status_t BEntry::GetRef(entry_ref* ref) const {
    if (ref == nullptr) return B_BAD_VALUE;
    if (entryPath.empty()) return B_NO_INIT;
    *ref = ref_for_normalized_path(entryPath);
    return B_OK;
}

status_t BEntry::GetParent(BEntry* entry) const {
    if (entry == nullptr) return B_BAD_VALUE;
    if (status != B_OK) return status;
    if (entryPath == "/") return B_ENTRY_NOT_FOUND;
    // parent_path gives a new string before SetTo clears anything, so entry may be this very
    // object.
    return entry->SetTo(parent_path(entryPath).c_str());
}

status_t BEntry::GetParent(BDirectory* dir) const {
    if (dir == nullptr) return B_BAD_VALUE;
    if (status != B_OK) return status;
    if (entryPath == "/") return B_ENTRY_NOT_FOUND;
    return dir->SetTo(parent_path(entryPath).c_str());
}

status_t BEntry::GetPath(std::string* result) const {
    if (result == nullptr) return B_BAD_VALUE;
    if (entryPath.empty()) return B_NO_INIT;
    *result = entryPath;
    return B_OK;
}

status_t BEntry::GetSize(off_t* size) const {
    if (size == nullptr) return B_BAD_VALUE;
    if (status != B_OK) return status;
    struct stat st;
    if (lstat(entryPath.c_str(), &st) != 0) return status_from_errno(errno);
    *size = st.st_size;
    return B_OK;
}

status_t BEntry::Remove() {
    if (status != B_OK) return status;
    struct stat st;
    if (lstat(entryPath.c_str(), &st) != 0) return status_from_errno(errno);
    // rmdir takes only an empty directory, and unlink removes a link rather than its target. The
    // path and status stay, so the entry can still be named or checked after removal.
    int result = S_ISDIR(st.st_mode) ? rmdir(entryPath.c_str()) : unlink(entryPath.c_str());
    if (result != 0) return status_from_errno(errno);
    return B_OK;
}

const char* BEntry::Path() const { return entryPath.c_str(); }

// No link is followed and the directory need not exist; ref stays untouched on failure.
status_t get_ref_for_path(const char* path, entry_ref* ref) {
    if (path == nullptr || path[0] == '\0' || ref == nullptr) return B_BAD_VALUE;
    std::string full = normalize_path(path);
    status_t result = check_path_length(full);
    if (result != B_OK) return result;
    *ref = ref_for_normalized_path(full);
    return B_OK;
}
