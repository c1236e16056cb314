/*
 * Keeps the path of one directory together with a status, and lists, searches and creates what
 * lies in it. SetTo stores a path only once it has proved to name a directory, and the lookup and
 * listing methods refuse to work while the status is not B_OK. Single entries and files are handed
 * on to BEntry and BFile. The GetNext methods share one directory stream through NextName, opened
 * on first use and closed by Rewind, which SetTo and assignment also call.
 */
#include <Directory.h>

#include <sys/stat.h>

#include <cerrno>

#include <Entry.h>
#include <File.h>

#include "StoragePaths.h"

using namespace platform;

BDirectory::BDirectory() = default;

BDirectory::BDirectory(const entry_ref* ref) { SetTo(ref); }

BDirectory::BDirectory(const char* newPath) { SetTo(newPath); }

// The stream pointer is not copied and starts out null, so two objects never close the same
// stream.
BDirectory::BDirectory(const BDirectory& other) : path(other.path), status(other.status) {}

BDirectory& BDirectory::operator=(const BDirectory& other) {
    if (this != &other) {
        Rewind();
        path = other.path;
        status = other.status;
    }
    return *this;
}

BDirectory::~BDirectory() {
    if (listing != nullptr) closedir(listing);
}

status_t BDirectory::SetTo(const entry_ref* ref) {
    if (ref == nullptr || !ref->IsSet()) {
        Rewind();
        path.clear();
        return status = B_BAD_VALUE;
    }
    std::string full = path_of_ref(*ref);
    return SetTo(full.c_str());
}

status_t BDirectory::SetTo(const char* newPath) {
    // An open stream belongs to the old path; without this the next listing call would read on in
    // the old directory.
    Rewind();
    path.clear();
    if (newPath == nullptr || newPath[0] == '\0') return status = B_BAD_VALUE;
    std::string full = normalize_path(newPath);
    status_t result = check_path_length(full);
    if (result != B_OK) return status = result;
    struct stat st;
    // stat follows links, so a link to a directory is accepted and path keeps the link's name. A
    // failed check leaves path empty.
    if (stat(full.c_str(), &st) != 0) return status = status_from_errno(errno);
    if (!S_ISDIR(st.st_mode)) return status = B_NOT_A_DIRECTORY;
    path = full;
    return status = B_OK;
}

status_t BDirectory::InitCheck() const { return status; }

status_t BDirectory::GetEntry(BEntry* entry) const {
    if (entry == nullptr) return B_BAD_VALUE;
    if (status != B_OK) return status;
    return entry->SetTo(path.c_str());
}

bool BDirectory::Contains(const char* relative) const {
    if (status != B_OK || relative == nullptr || relative[0] == '\0') return false;
    std::string full = normalize_path(relative, path);
    // The trailing slash stops siblings with a common beginning from matching: in "/home/a",
    // "../ab/f" becomes "/home/ab/f", which does not start with "/home/a/". The directory itself,
    // as ".", does not match either.
    std::string prefix = path == "/" ? "/" : path + "/";
    if (full.compare(0, prefix.size(), prefix) != 0) return false;
    struct stat st;
    return lstat(full.c_str(), &st) == 0;
}

status_t BDirectory::FindEntry(const char* relative, BEntry* entry, bool traverse) const {
    if (relative == nullptr || entry == nullptr) return B_BAD_VALUE;
    if (status != B_OK) return status;
    status_t result = entry->SetTo(this, relative, traverse);
    if (result != B_OK) return result;
    // SetTo accepts a missing leaf as long as its parent exists, so existence is tested
    // separately. Without traverse, a dangling link still counts as found.
    if (!entry->Exists()) {
        entry->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    return B_OK;
}

status_t BDirectory::CreateFile(const char* relative, BFile* file, bool failIfExists) {
    if (relative == nullptr || relative[0] == '\0') return B_BAD_VALUE;
    if (status != B_OK) return status;
    uint32 mode = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE;
    if (failIfExists) mode |= B_FAIL_IF_EXISTS;
    if (file != nullptr) return file->SetTo(this, relative, mode);
    // With no file to fill, the scratch object opens the file and closes it again on return.
    BFile scratch(this, relative, mode);
    return scratch.InitCheck();
}

const char* BDirectory::Path() const { return path.c_str(); }

status_t BDirectory::NextName(std::string* name) {
    if (status != B_OK) return status;
    if (listing == nullptr) {
        listing = opendir(path.c_str());
        if (listing == nullptr) return status_from_errno(errno);
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only a cleared errno tells them
        // apart.
        errno = 0;
        struct dirent* item = readdir(listing);
        if (item == nullptr) return errno != 0 ? status_from_errno(errno) : B_ENTRY_NOT_FOUND;
        std::string leaf = item->d_name;
        if (leaf == "." || leaf == "..") continue;
        *name = std::move(leaf);
        return B_OK;
    }
}

status_t BDirectory::GetNextRef(entry_ref* ref) {
    // Tested before NextName, so a bad call does not use up an entry.
    if (ref == nullptr) return B_BAD_VALUE;
    std::string name;
    status_t result = NextName(&name);
    if (result != B_OK) return result;
    *ref = entry_ref(path, name);
    return B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse) {
    if (entry == nullptr) return B_BAD_VALUE;
    std::string name;
    status_t result = NextName(&name);
    if (result != B_OK) return result;
    return entry->SetTo(join_path(path, name).c_str(), traverse);
}

status_t BDirectory::Rewind() {
    // Nothing is reopened here; the next NextName does that.
    if (listing != nullptr) {
        closedir(listing);
        listing = nullptr;
    }
    return status == B_OK ? B_OK : status;
}

int32 BDirectory::CountEntries() const {
    if (status != B_OK) return status;
    // A stream of its own leaves the position of a listing under way untouched.
    DIR* counting = opendir(path.c_str());
    if (counting == nullptr) return status_from_errno(errno);
    int32 count = 0;
    while (struct dirent* item = readdir(counting)) {
        std::string leaf = item->d_name;
        if (leaf != "." && leaf != "..") count++;
    }
    closedir(counting);
    return count;
}
