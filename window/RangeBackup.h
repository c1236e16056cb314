// What an in-place save keeps of a file's old content: the bytes the rewrite
// changes, [offset, offset + length), and the file's old length, so that a
// save killed half way can be undone exactly (bytes put back, the file cut
// back to its old length) whatever the size of the file. A backup of the
// whole file is a plain copy of it, as older versions made them all; any
// other begins with a header block naming the file and the range, and holds
// the bytes after it (holes kept as holes, at the same place within a
// block as in the file, so that they stay holes).
#pragma once

#include <string>

#include <SupportDefs.h>

struct RangeBackup {
    std::string identity;  // the file's, as backup names spell it; empty for a plain copy
    int64 size = 0;        // the file's length before the save
    int64 offset = 0;      // the first byte kept
    int64 length = 0;      // how many are kept
    int64 at = 0;          // where they begin in the backup

    // The backup of [offset, offset + length) of a file of `size` bytes.
    static RangeBackup Of(const std::string& identity, int64 size, int64 offset, int64 length);

    // A plain copy of the whole file.
    bool Whole() const { return offset == 0 && length == size; }

    // Bytes the backup takes on disk, given the data bytes of the range.
    int64 BytesOnDisk(int64 dataBytes) const { return Whole() ? dataBytes : at + dataBytes; }

    // Writes the backup of `file` into the empty file `backup`, unflushed.
    status_t Write(int file, int backup) const;

    // What the backup `fd` holds: from its header, or a plain copy when it
    // has none. B_BAD_DATA for a header that does not hold together.
    static status_t Read(int fd, RangeBackup* backup);

    // Puts the bytes back into `file`, cuts it to its old length and
    // flushes it.
    status_t PutBack(int backup, int file) const;

    static constexpr int64 kHeaderSize = 4096;
};
