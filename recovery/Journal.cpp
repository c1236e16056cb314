/*
 * Changes are encoded under the mutex into pending frame bodies, with one small insertion held
 * back in the tail so that typing can extend it. A single writer thread takes the bodies as a
 * group, writes them as frames with the mutex released, syncs the file and then wakes whoever
 * waits in Flush. The generation counter tells the writer that Restart dropped the old content
 * while it was working unlocked. A file starts under a building name, locked and with its header
 * synced, and is renamed once it holds synced changes.
 */
#include "Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "JournalFormat.h"
#include "RecoveryFolder.h"

namespace {

// Loops because write may take only part of the bytes, and starts again when a signal interrupts
// it. A return of zero sets no errno, so it is reported as a full disk.
bool WriteAll(int fd, const std::string& bytes, std::string* reason) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *reason = std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

bool Sync(int fd, std::string* reason) {
    if (fdatasync(fd) == 0) return true;
    *reason = std::strerror(errno);
    return false;
}

// The counter separates journals made by this process within one second, and the process id
// separates those of different programs. O_EXCL in Create refuses a name that is taken all the
// same.
std::string UniqueName() {
    static std::atomic<unsigned> counter{0};
    char name[96];
    snprintf(name, sizeof name, "%lld-%d-%u", static_cast<long long>(time(nullptr)), int(getpid()), counter++);
    return name;
}

}  // namespace

Journal::Journal(std::string folderPath, const FileStamp& start, FailureHandler handler)
    : folder(std::move(folderPath)), onFailure(std::move(handler)), base(start) {
    // Started in the body, when the members the thread uses have been built.
    writer = std::thread([this] { Run(); });
}

// With `stopping` set, the writer skips the group delay and returns only when nothing is pending.
// The descriptor is closed after the join, as the writer uses it without the mutex; closing it
// also gives up the lock on the file.
Journal::~Journal() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    writer.join();
    if (fd >= 0) close(fd);
}

namespace {

// A frame is closed past this, so a frame stays far below its 2 GiB limit
// whatever is pasted within one group.
constexpr size_t kFrameTarget = size_t(256) << 20;
// Insertions up to this size are held for coalescing.
constexpr int64_t kTailLimit = 4096;

}  // namespace

// `encode` runs with the mutex held, so it may use `mark`. The held insertion is encoded first,
// which keeps the records in the order the changes were made.
template <typename Encode>
void Journal::Record(Encode encode) {
    std::unique_lock<std::mutex> lock(mutex);
    if (failed) return;
    bool wasIdle = pending.empty() && !tailHeld;
    if (wasIdle) firstPending = std::chrono::steady_clock::now();
    EncodeTail();
    // The size is tested before the record is added, so a body may pass the target by one record.
    // The next record then opens a new body, and so a new frame.
    if (pending.empty() || pending.back().size() > kFrameTarget) pending.emplace_back();
    encode(&pending.back());
    queued++;
    // A writer that is looking wakes by itself, and one with work pending was woken before. The
    // notify comes after the unlock, so the woken thread does not run straight into a held mutex.
    bool wakeWriter = wasIdle && !writerLooking;
    lock.unlock();
    if (wakeWriter) wake.notify_one();
}

// The caller holds the mutex. `queued` is left alone, since the held changes were counted as they
// came in.
void Journal::EncodeTail() {
    if (!tailHeld) return;
    if (pending.empty() || pending.back().size() > kFrameTarget) pending.emplace_back();
    JournalFormat::AppendInsert(&pending.back(), &mark, tailPosition,
                                reinterpret_cast<const unsigned char*>(tailBytes.data()), int64_t(tailBytes.size()));
    tailHeld = false;
    tailBytes.clear();
}

// True means the change needs no record of its own: it went into the tail, or the journal has
// failed and drops it. With "ab" held at 100, an insertion at 102 extends the tail and an
// overwrite at 101 replaces the "b", while an overwrite at 102 is outside and goes to Record.
bool Journal::MergeIntoTail(int64_t position, const unsigned char* bytes, int64_t count, bool overwrite) {
    std::unique_lock<std::mutex> lock(mutex);
    if (failed) return true;
    int64_t end = tailPosition + int64_t(tailBytes.size());
    if (tailHeld && overwrite && position >= tailPosition && position < end) {
        tailBytes[size_t(position - tailPosition)] = char(bytes[0]);
        // `queued` counts changes rather than encoded records, so Flush also waits for one that
        // only altered the tail. No wake is needed: a held tail is already work for the writer.
        queued++;
        return true;
    }
    if (overwrite || count > kTailLimit) return false;
    if (tailHeld && position == end && int64_t(tailBytes.size()) + count <= kTailLimit) {
        tailBytes.append(reinterpret_cast<const char*>(bytes), size_t(count));
        queued++;
        return true;
    }
    // This insertion does not continue the tail, so the old one is encoded and the new one held in
    // its place. The group delay restarts only if nothing at all was waiting.
    bool wasIdle = pending.empty() && !tailHeld;
    if (wasIdle) firstPending = std::chrono::steady_clock::now();
    EncodeTail();
    tailHeld = true;
    tailPosition = position;
    tailBytes.assign(reinterpret_cast<const char*>(bytes), size_t(count));
    queued++;
    bool wakeWriter = wasIdle && !writerLooking;
    lock.unlock();
    if (wakeWriter) wake.notify_one();
    return true;
}

void Journal::Insert(int64_t position, const unsigned char* bytes, int64_t count) {
    if (MergeIntoTail(position, bytes, count, false)) return;
    Record([&](std::string* out) { JournalFormat::AppendInsert(out, &mark, position, bytes, count); });
}

// The mark is cleared inside the lambda, under the mutex, just as ParseRecord clears it for a
// deletion. Otherwise a later short record would be resolved against another position when read
// back.
void Journal::Delete(int64_t position, int64_t count) {
    Record([&](std::string* out) {
        JournalFormat::AppendDelete(out, position, count);
        mark.Clear();
    });
}

void Journal::Overwrite(int64_t position, unsigned char byte) {
    if (MergeIntoTail(position, &byte, 1, true)) return;
    Record([&](std::string* out) { JournalFormat::AppendOverwrite(out, &mark, position, byte); });
}

// The mark stays, as it does in ParseRecord. Record encodes the tail first, so typing after a
// checkpoint is not merged into typing before it.
void Journal::Checkpoint() {
    Record([&](std::string* out) { JournalFormat::AppendCheckpoint(out); });
}

void Journal::Rewind() {
    Record([&](std::string* out) {
        JournalFormat::AppendRewind(out);
        mark.Clear();
    });
}

void Journal::ReplaceAll(const unsigned char* pattern, int64_t n, const unsigned char* replacement, int64_t m,
                         int64_t occurrences) {
    Record([&](std::string* out) {
        JournalFormat::AppendReplaceAll(out, pattern, n, replacement, m, occurrences);
        mark.Clear();
    });
}

void Journal::Revert(const FileStamp& stamp) {
    Record([&](std::string* out) {
        JournalFormat::AppendRevert(out, stamp);
        mark.Clear();
    });
}

void Journal::Flush() {
    std::unique_lock<std::mutex> lock(mutex);
    // The target is fixed at the call, so changes recorded during the wait do not prolong it. A
    // new generation also ends the wait, because the changes waited for were dropped.
    uint64_t target = queued;
    uint64_t at = generation;
    if (failed || synced >= target) return;
    flushWanted = true;
    wake.notify_one();
    done.wait(lock, [&] { return failed || synced >= target || generation != at; });
}

void Journal::StartFlush() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (failed || synced >= queued) return;
        flushWanted = true;
    }
    wake.notify_one();
}

void Journal::Restart(const FileStamp& start) {
    std::string old;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Moving the generation on makes the writer close its descriptor and discard a file it is
        // making at this moment. Setting `synced` to `queued` counts the dropped changes as done,
        // so nobody waits for them.
        generation++;
        pending.clear();
        tailHeld = false;
        tailBytes.clear();
        mark.Clear();
        synced = queued;
        base = start;
        old.swap(path);
    }
    wake.notify_one();
    done.notify_all();
    // Removed here rather than by the writer: once the document is saved, a
    // stop must not find the journal of the old content.
    if (!old.empty()) unlinkat(AT_FDCWD, old.c_str(), 0);
}

void Journal::Remove() { Restart(base); }

// On false the descriptor remains the caller's; on true the journal owns it and closes it later.
// The cut is synced before new frames can follow, and the seek matters because write goes on from
// the descriptor's offset.
bool Journal::Continue(int file, const std::string& filePath, int64_t goodSize, const FileStamp& start) {
    struct stat st;
    if (fstat(file, &st) != 0) return false;
    if (st.st_size != goodSize && (ftruncate(file, goodSize) != 0 || fdatasync(file) != 0)) return false;
    if (lseek(file, goodSize, SEEK_SET) != goodSize) return false;
    std::lock_guard<std::mutex> lock(mutex);
    // The writer is idle (nothing was recorded), so its fd may be set here.
    fd = file;
    // Equal generations keep the writer from taking this descriptor for an outdated one and
    // closing it. `named` keeps it from renaming a file that has its final name.
    fdGeneration = generation;
    mark.Clear();
    path = filePath;
    named = true;
    base = start;
    return true;
}

bool Journal::Failed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failed;
}

std::string Journal::Path() const {
    std::lock_guard<std::mutex> lock(mutex);
    return path;
}

// Runs on the writer thread with the mutex released, so it works from a copy of the base stamp and
// leaves the members to Run.
int Journal::Create(const FileStamp& header, std::string* made, std::string* reason) {
    if (!RecoveryFolder::Make(folder, reason)) return -1;
    std::string building = folder + "/" + RecoveryFolder::kNewPrefix + UniqueName();
    // O_EXCL and O_NOFOLLOW refuse an existing file or link under this name. Mode 0600 keeps the
    // document's content readable by its owner alone.
    int file = open(building.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        *reason = folder + ": " + std::strerror(errno);
        return -1;
    }
    std::string bytes, body;
    JournalFormat::AppendPreamble(&bytes);
    JournalFormat::AppendHeader(&body, header);
    bytes += JournalFormat::Frame(body);
    // Locked before it has its name, so no other program can take it for
    // one whose writer stopped.
    bool ok = flock(file, LOCK_EX | LOCK_NB) == 0;
    if (!ok) *reason = std::strerror(errno);
    ok = ok && WriteAll(file, bytes, reason) && Sync(file, reason);
    if (!ok) {
        // Unlinked before the close, so the name is gone by the time the lock is given up.
        unlinkat(AT_FDCWD, building.c_str(), 0);
        close(file);
        return -1;
    }
    *made = building;
    return file;
}

// The building prefix is taken off the leaf and the journal suffix put on, in the same folder. A
// rename keeps the inode, so the open descriptor and its lock stay valid.
bool Journal::Name(const std::string& building, std::string* final, std::string* reason) {
    size_t slash = building.rfind('/');
    std::string leaf = building.substr(slash + 1 + std::strlen(RecoveryFolder::kNewPrefix));
    std::string name = folder + "/" + leaf + RecoveryFolder::kSuffix;
    if (renameat(AT_FDCWD, building.c_str(), AT_FDCWD, name.c_str()) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    *final = name;
    // The new name is flushed with the folder, so a power cut keeps it.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fdatasync(dir);
        close(dir);
    }
    return true;
}

// Called with the mutex free, since it takes it itself. The handler runs after the release, so it
// can call Failed or Path without a deadlock, and the test of `failed` keeps it to one call.
void Journal::Fail(const std::string& reason) {
    std::string old;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (failed) return;
        failed = true;
        pending.clear();
        tailHeld = false;
        old.swap(path);
    }
    done.notify_all();
    // What was written is an older state than the user sees: not offered.
    if (!old.empty()) unlinkat(AT_FDCWD, old.c_str(), 0);
    if (onFailure) onFailure(reason);
}

void Journal::Run() {
    std::unique_lock<std::mutex> lock(mutex);
    // A held tail counts as work, or a single typed byte would wait for the next change. So does a
    // changed generation, which leaves a descriptor to close.
    auto work = [&] { return stopping || !pending.empty() || tailHeld || fdGeneration != generation; };
    auto lastWritten = std::chrono::steady_clock::now();
    for (;;) {
        if (writerLooking) {
            // Changes came lately: look for more each group delay, so that
            // a key typed at human speed does not wake this thread itself.
            if (!wake.wait_for(lock, kGroupDelay, work)) {
                if (std::chrono::steady_clock::now() - lastWritten > kLookFor) writerLooking = false;
                continue;
            }
        } else {
            wake.wait(lock, work);
        }
        if (fdGeneration != generation) {
            // Restarted: the old file was removed; its descriptor goes.
            if (fd >= 0) close(fd);
            fd = -1;
            fdGeneration = generation;
        }
        // A stop is obeyed only here, with nothing left to write.
        if (pending.empty() && !tailHeld) {
            if (stopping) return;
            continue;
        }
        if (fd < 0) {
            // The file is made at the first change, while the group gathers,
            // so that a flush soon after (a save) need not wait for it.
            FileStamp header = base;
            uint64_t at = generation;
            lock.unlock();
            std::string reason, made;
            int file = Create(header, &made, &reason);
            lock.lock();
            // Restart could run while the mutex was released. The file then belongs to the old
            // content, and the next pass brings `fdGeneration` up to date.
            if (generation != at) {
                // Saved or dropped meanwhile: the file made for the old content goes.
                if (file >= 0) {
                    unlinkat(AT_FDCWD, made.c_str(), 0);
                    close(file);
                }
                continue;
            }
            // A failure is told when the group is written, as it would be
            // without this head start.
            if (file >= 0) {
                fd = file;
                path = made;
                named = false;
            }
        }
        // The delay counts from the first change of the group, not from when the writer saw it: a
        // change found 150 ms late waits only 50 ms more. A flush or a stop cuts the wait short.
        if (!stopping && !flushWanted) {
            uint64_t at = generation;
            wake.wait_until(lock, firstPending + kGroupDelay,
                            [&] { return stopping || flushWanted || generation != at; });
            if (generation != at) continue;
        }
        // The group, the count it reaches and the generation are taken under one lock, so `upTo`
        // covers exactly what is in `group`. Changes made during the write go into the next group.
        EncodeTail();
        std::vector<std::string> group;
        group.swap(pending);
        uint64_t upTo = queued;
        uint64_t at = generation;
        bool naming = !named;
        std::string building = path;
        FileStamp header = base;
        lock.unlock();

        std::string reason, created, made;
        bool ok = true;
        // The head start failed, or there was none to keep: this second try is the one whose
        // failure is reported.
        if (fd < 0) {
            fd = Create(header, &created, &reason);
            ok = fd >= 0;
            building = created;
            naming = true;
        }
        for (const std::string& body : group) {
            if (!ok || body.empty()) continue;
            unsigned char frame[JournalFormat::kMaxFrameOverhead];
            // Header and body are written apart, which spares joining a large body into another
            // string. A stop between the two leaves a torn last frame, which JournalFormat::Read
            // recognises.
            size_t n = JournalFormat::FrameHeader(body, frame);
            ok = WriteAll(fd, std::string(reinterpret_cast<const char*>(frame), n), &reason) &&
                 WriteAll(fd, body, &reason);
        }
        ok = ok && Sync(fd, &reason);
        // Named once it holds changes: a file found under the building name
        // is one whose maker stopped before that.
        if (ok && naming) ok = Name(building, &made, &reason);
        // Releases the bodies before the mutex is taken, so freeing large ones does not hold up
        // the window.
        group.clear();

        lock.lock();
        // Restart removed the path it knew, but a file created or renamed since then has a name it
        // did not see, so that one is removed here.
        if (generation != at) {
            // Saved or dropped meanwhile: a file made for the old content goes.
            if (!made.empty() || !created.empty()) unlinkat(AT_FDCWD, (made.empty() ? created : made).c_str(), 0);
            continue;
        }
        if (!made.empty()) {
            path = made;
            named = true;
        } else if (!created.empty()) {
            // Reached when a new file could not be filled or named. Recording its path lets Fail
            // remove it.
            path = created;
        }
        if (!ok) {
            lock.unlock();
            Fail(reason);
            lock.lock();
            continue;
        }
        synced = upTo;
        // If changes came in during the write, the flag stays set and they are written next
        // without the group delay.
        if (synced >= queued) flushWanted = false;
        writerLooking = true;
        lastWritten = std::chrono::steady_clock::now();
        done.notify_all();
    }
}
