/*
 * Moves a range of a file's old bytes into a backup and back. Of fixes where the bytes lie, Write
 * stores them, and Read recovers the same fields from the backup alone, so that PutBack also works
 * in a later process. The header text Write prints and the pattern Read scans must change
 * together.
 */
#include "RangeBackup.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>

#include "FileIO.h"

namespace {

// The first line of a header; a plain copy of a file that begins with
// these very bytes would also need a matching rest to be taken for one.
const char kMagic[] = "Tarnwicket backup of part of a file\n";

}  // namespace

RangeBackup RangeBackup::Of(const std::string& identity, int64 size, int64 offset, int64 length) {
    RangeBackup backup;
    backup.identity = identity;
    backup.size = size;
    backup.offset = offset;
    backup.length = length;
    // Offset 10000 is 1808 into its block, so its bytes begin at 4096 + 1808 = 5904, again 1808
    // into a block.
    backup.at = backup.Whole() ? 0 : kHeaderSize + offset % kHeaderSize;
    return backup;
}

status_t RangeBackup::Write(int file, int backup) const {
    if (Whole()) return FileIO::Copy(file, backup, off_t(size));
    char header[kHeaderSize] = {};
    int n = std::snprintf(header, sizeof header,
                          "%sfile %s\nsize %" PRId64 "\noffset %" PRId64 "\nlength %" PRId64 "\nat %" PRId64 "\n",
                          kMagic, identity.c_str(), size, offset, length, at);
    if (n < 0 || n >= int(sizeof header)) return B_BAD_VALUE;
    status_t status = FileIO::WriteAll(backup, reinterpret_cast<const uint8*>(header), sizeof header, 0);
    if (status == B_OK) status = FileIO::CopyAt(file, off_t(offset), backup, off_t(at), off_t(length));
    // A range that ends in a hole still ends where the header says.
    if (status == B_OK && ftruncate(backup, off_t(at + length)) != 0) status = status_from_errno(errno);
    return status;
}

status_t RangeBackup::Read(int fd, RangeBackup* backup) {
    struct stat st;
    if (fstat(fd, &st) != 0) return status_from_errno(errno);
    // The extra byte stays zero, which ends the string for sscanf even when the block read has no
    // zero in it.
    char header[kHeaderSize + 1] = {};
    ssize_t got = pread(fd, header, kHeaderSize, 0);
    if (got < 0) return status_from_errno(errno);
    if (size_t(got) < sizeof kMagic - 1 || std::memcmp(header, kMagic, sizeof kMagic - 1) != 0) {
        *backup = Of(std::string(), int64(st.st_size), 0, int64(st.st_size));
        return B_OK;
    }
    char identity[64] = {};
    long long size = -1, offset = -1, length = -1, at = -1;
    int matched = std::sscanf(header + sizeof kMagic - 1, "file %63s\nsize %lld\noffset %lld\nlength %lld\nat %lld\n",
                              identity, &size, &offset, &length, &at);
    // Subtracting instead of adding keeps huge header values from overflowing: with size 100 and
    // offset 60, a length of 41 exceeds the 40 left and is refused.
    if (matched != 5 || size < 0 || offset < 0 || length < 0 || offset > size || length > size - offset ||
        at < kHeaderSize || int64(st.st_size) < at || int64(st.st_size) - at < length)
        return B_BAD_DATA;
    backup->identity = identity;
    backup->size = size;
    backup->offset = offset;
    backup->length = length;
    backup->at = at;
    return B_OK;
}

status_t RangeBackup::PutBack(int backup, int file) const {
    status_t status = FileIO::CopyAt(backup, off_t(at), file, off_t(offset), off_t(length));
    if (status == B_OK && ftruncate(file, off_t(size)) != 0) status = status_from_errno(errno);
    // Callers delete the backup once this returns B_OK, so the restored bytes must reach the disk
    // first.
    if (status == B_OK && fsync(file) != 0) status = status_from_errno(errno);
    return status;
}
