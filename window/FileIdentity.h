// What a file was when the window last read or wrote it, to notice that
// someone else has written it since: the same name may now be another file
// (device and inode) or the same file rewritten (size, and the modification
// and change times to the nanosecond: a program can put the modification
// time back, but only the kernel sets the change time).
#pragma once

#include <ctime>
#include <string>

#include <sys/stat.h>

#include <SupportDefs.h>

struct FileIdentity {
    bool known = false;  // false: nothing was read or written yet, or it is gone
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};  // of the inode: also moves on chmod, chown, link

    static FileIdentity Of(const struct stat& st);
    // Of the file the path names now, links followed; unknown if there is no
    // regular file there.
    static FileIdentity OfPath(const std::string& path);

    bool operator==(const FileIdentity& other) const;
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};
