// A save's hold on the file it writes: the file a name finally names (links
// followed), opened and locked against every other save of it, in this
// process or another, until the save is over. Two saves of one file thus
// run one after the other, and the second sees what the first wrote before
// it decides anything.
//
// The lock is an open file description lock on the whole file (F_OFD_SETLK):
// it belongs to this opening, not to the process, so two windows of one
// program exclude each other as two programs do. Locks are advisory: they
// keep out other saves of ours, not other programs, whose writes the
// identity check still notices.
#pragma once

#include <atomic>
#include <string>

#include <sys/stat.h>

#include <EntryRef.h>
#include <SupportDefs.h>

#include "FileIdentity.h"

class SaveTarget {
public:
    // How long a save waits for another save of the same file to end
    // (tests shorten it).
    static inline std::atomic<int> lockWaitMs{10000};

    SaveTarget() = default;
    ~SaveTarget() { Close(); }
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // Follows links from `name` in `directory` (refusing one that anyone
    // could have planted in a shared sticky folder: B_PERMISSION_DENIED),
    // then opens and locks the regular file there, if there is one. Refuses
    // a folder (B_IS_A_DIRECTORY), a device, FIFO or socket
    // (B_UNSUPPORTED_FILE), a file we may not write (its errno's status), an
    // invalid name (B_BAD_VALUE); B_BUSY once another save has held the file
    // for lockWaitMs. B_OK with Exists() false when nothing is there yet.
    status_t Open(const entry_ref& directory, const char* name);
    // Unlocks; nothing is held afterwards.
    void Close();

    const std::string& Path() const { return path; }  // links followed
    bool Exists() const { return fd >= 0; }
    // The locked file, open for reading and writing where it can be; -1
    // when there is none.
    int Descriptor() const { return fd; }
    // Why it could not be opened for both (B_OK when it could): then it can
    // be replaced, not rewritten in place.
    status_t RewriteError() const { return rewriteError; }
    // The file as it was once the lock was held.
    const struct stat& Status() const { return st; }
    FileIdentity Identity() const { return fd >= 0 ? FileIdentity::Of(st) : FileIdentity(); }

private:
    status_t OpenOnce(const std::string& start, bool* again);
    status_t Lock();

    std::string path;
    int fd = -1;
    bool writable = false;  // for the kind of lock
    status_t rewriteError = B_OK;
    struct stat st {};
};
