/*
 * Finds the journals in a folder that no running program holds, and takes each over by locking it.
 * The open descriptor carries the lock from ClaimAll until Discard, TakeDescriptor or the
 * destructor gives it up. In between, Base and NetBytes answer from the parsed records, without
 * replaying them.
 */
#include "OrphanJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "JournalReplay.h"
#include "RecoveryFolder.h"

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Loops because pread may return less than asked. A file that ends before `size` counts as a
// failure, just like an error.
bool ReadAll(int fd, size_t size, std::vector<unsigned char>* out) {
    out->resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, out->data() + done, size - done, off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::vector<std::unique_ptr<OrphanJournal>> OrphanJournal::ClaimAll(const std::string& folder) {
    std::vector<std::unique_ptr<OrphanJournal>> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return found;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        bool building = name.rfind(RecoveryFolder::kNewPrefix, 0) == 0;
        if (!building && !EndsWith(name, RecoveryFolder::kSuffix)) continue;
        std::string path = folder + "/" + name;
        // A symbolic link as the last part of the path is refused, and O_CLOEXEC keeps the
        // descriptor, and so the lock, from programs started later.
        int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        // Held by a running program, or not a file of ours: left alone.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
            flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        if (building) {
            // Its maker stopped before it held a change.
            unlinkat(AT_FDCWD, path.c_str(), 0);
            close(fd);
            continue;
        }
        std::unique_ptr<OrphanJournal> orphan(new OrphanJournal());
        orphan->fd = fd;
        orphan->path = path;
        orphan->lastChange = st.st_mtim.tv_sec;
        if (!ReadAll(fd, size_t(st.st_size), &orphan->bytes)) {
            orphan->contents.status = JournalFormat::ReadStatus::Damaged;
        } else {
            // The records point into `bytes`, which lives in the same heap object and so stays put
            // when `orphan` is moved.
            orphan->contents = JournalFormat::Read(orphan->bytes.data(), orphan->bytes.size());
        }
        found.push_back(std::move(orphan));
    }
    return found;
}

OrphanJournal::~OrphanJournal() {
    if (fd >= 0) close(fd);
}

// StartOf gives the index after the last Revert, so the record before it holds the newer stamp.
FileStamp OrphanJournal::Base() const {
    const auto& records = contents.records;
    size_t start = JournalReplay::StartOf(records);
    return start > 0 ? records[start - 1].stamp : contents.header;
}

bool OrphanJournal::NetBytes(int64_t* net) const {
    FileStamp base = Base();
    int64_t baseLength = base.untitled ? 0 : base.size;
    int64_t after = 0;
    if (!JournalReplay::LengthAfter(contents.records, baseLength, &after)) return false;
    *net = after - baseLength;
    return true;
}

// The name goes before the lock does, so no other program can claim the file in between. Clearing
// `fd` keeps the destructor from closing it twice.
void OrphanJournal::Discard() {
    unlinkat(AT_FDCWD, path.c_str(), 0);
    if (fd >= 0) close(fd);
    fd = -1;
}

// The caller now owns the descriptor with its lock; a second call gives -1.
int OrphanJournal::TakeDescriptor() {
    int taken = fd;
    fd = -1;
    return taken;
}
