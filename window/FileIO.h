// Checked reads and writes for saving: every byte is accounted for, and
// large transfers go in pieces so that none is left half done unnoticed.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include <SupportDefs.h>

namespace FileIO {

// The size of one write or read when copying.
constexpr size_t kChunk = size_t(4) << 20;

// Writes all `length` bytes at `offset`; B_DEVICE_FULL when the file system
// takes no more, the errno's status otherwise.
status_t WriteAll(int fd, const uint8* bytes, size_t length, off_t offset = 0);

// For long work, after [at, at + n) was written: sends it to the disk at
// once and waits for what was sent a few pieces before it, so that only a
// few pieces are ever waiting to be written. The kernel then never holds one write
// while it flushes a backlog of the whole file (which kept a stop waiting
// for hundreds of ms), and the flush at the end has little left to do.
void Pace(int fd, off_t at, size_t n);

// Reads from the current position until `length` bytes or the end of the
// file; *got says how many came.
status_t ReadUpTo(int fd, uint8* buffer, size_t length, size_t* got);

// Reads from the current position to the end of the file into *rest;
// B_FILE_TOO_LARGE once more than `limit` bytes come, B_NO_MEMORY when they
// cannot be held.
status_t ReadRest(int fd, size_t limit, std::vector<uint8>* rest);

// Copies the first `size` bytes of `from` to the start of `to`; B_IO_ERROR if
// `from` ends early.
status_t Copy(int from, int to, off_t size);

// Copies `size` bytes from `fromAt` of `from` to `toAt` of `to`, holes kept
// as holes (punched where `to` held bytes); the size of `to` is left as the
// writes make it.
status_t CopyAt(int from, off_t fromAt, int to, off_t toAt, off_t size);

// The bytes of data (holes left out) in [from, end) of `fd`; all of it
// where the file system cannot tell.
int64 DataIn(int fd, int64 from, int64 end);

// Whether the file system of `fd` has `bytes` free for an ordinary user
// (statvfs); true when it cannot tell.
bool HasRoom(int fd, int64 bytes);
// The bytes free for an ordinary user on the file system of `fd`; -1 when
// it cannot tell.
int64 FreeBytes(int fd);

// Makes a rename or an unlink in the folder durable.
status_t SyncDirectory(const std::string& directory);

std::string DirectoryOf(const std::string& path);
std::string LeafOf(const std::string& path);

}  // namespace FileIO
