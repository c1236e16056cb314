// Reading a document whole and writing it back without risking the copy on
// disk. Plain POSIX underneath; results are the platform's status codes, so
// the window's alerts can name them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <EntryRef.h>
#include <SupportDefs.h>

namespace DocumentFile {

// Documents are addressed with 32-bit positions and the document keeps some
// spare room past its end, so files from just under 2 GiB on are refused.
constexpr int64 kMaxLength = 0x7FFF0000;

// Reads the regular file `ref` names in one piece. Refuses, without blocking,
// anything else: B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED, B_IS_A_DIRECTORY,
// B_UNSUPPORTED_FILE (device, FIFO, socket), B_FILE_TOO_LARGE, B_NO_MEMORY,
// B_IO_ERROR for a short read. On B_OK, *bytes holds *length bytes (null for 0).
status_t Read(const entry_ref& ref, std::unique_ptr<uint8[]>* bytes, int32* length);

// Read, with the storage for the bytes from allocate(size), called once
// with the file's size (not for an empty file) and returning null when
// memory runs out (B_NO_MEMORY); the caller owns what it allocated. Lets the
// window read straight into its document's block.
status_t ReadInto(const entry_ref& ref, const std::function<uint8*(size_t size)>& allocate, int32* length);

// Names a save may use: not empty, at most 255 bytes, no '/', not "." or "..".
bool IsValidName(const char* name);

// Writes `length` bytes as the file `name` in `directory`. A symbolic link is
// followed, so its target is replaced and the link stays. Normally the bytes go
// to a temporary file in the same directory, which is flushed, given the
// original's permissions (and owner and group where allowed) and renamed over
// it: the old file stays whole until the new one is. Where that cannot work (a
// directory we may not write to, a file with several hard links) the file is
// rewritten in place, after reserving the space it needs. A file we may not
// write is refused (B_PERMISSION_DENIED), though a rename could replace it.
// Any failure leaves no temporary file and returns the error (B_BAD_VALUE for
// an invalid name).
status_t Write(const entry_ref& directory, const char* name, const uint8* bytes, int32 length);

// Plain words for why a file could not be opened, for the open alert.
const char* ReadFailureReason(status_t status);

}  // namespace DocumentFile
