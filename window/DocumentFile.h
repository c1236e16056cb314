// Reading a document whole and writing it back without risking the copy on
// disk. Plain POSIX underneath; results are the platform's status codes, so
// the window's alerts can name them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <EntryRef.h>
#include <HEData.h>
#include <SupportDefs.h>

#include "FileIdentity.h"
#include "InPlaceSave.h"
#include "SaveSource.h"

namespace DocumentFile {

// Files longer than the longest document are refused.
constexpr int64 kMaxLength = HEData::kMaxLength;

// Reads the regular file `ref` names to its end, whatever size the system
// reports for it. Refuses, without blocking, anything else:
// B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED, B_IS_A_DIRECTORY,
// B_UNSUPPORTED_FILE (device, FIFO, socket), B_FILE_TOO_LARGE past
// kMaxLength, B_NO_MEMORY. On B_OK, *bytes holds *length bytes (null for 0)
// and *identity (if given) is the file's as it was opened.
status_t Read(const entry_ref& ref, std::unique_ptr<uint8[]>* bytes, int32* length, FileIdentity* identity = nullptr);

// Read, with the storage for the bytes from allocate(size), returning null
// when memory runs out (B_NO_MEMORY); the caller owns what it allocated.
// Called with the reported size (not when that is 0), and once more with the
// true length only if the file turns out longer: the first storage is then
// no longer used. *length may be less than the size asked for. Lets the
// window read straight into its document's block.
status_t ReadInto(const entry_ref& ref, const std::function<uint8*(size_t size)>& allocate, int32* length,
                  FileIdentity* identity = nullptr);

// Names a save may use: not empty, at most 255 bytes, no '/', not "." or "..".
bool IsValidName(const char* name);

// Writes `length` bytes as the file `name` in `directory`. A symbolic link is
// followed, so its target is replaced and the link stays, except a link in a
// sticky folder that anyone may write, owned by neither us nor the folder's
// owner, which the kernel would not follow either (B_PERMISSION_DENIED).
// Normally the bytes go to a temporary file in the same directory, which is
// given the original's owner, group, extended attributes and permissions,
// flushed and renamed over it: the old file stays whole until the new one
// is. Where a new file could not be all the old one was (other hard links, a
// folder that refuses the rename, an owner, group or attribute we may not
// give) the file is rewritten in place behind a backup of what changes
// (InPlaceSave).
// A file we may not write is refused (B_PERMISSION_DENIED), though a rename
// could replace it. Any failure leaves the file as it was, no temporary and
// no backup, and returns the error (B_BAD_VALUE for an invalid name).
// Temporaries that killed saves left in the folder are removed first.
//
// The file is locked for the whole save (SaveTarget), so that saves of it
// from other windows or programs wait for each other. If it is not what
// `expected` says (when that is known) once the lock is held, or a file took
// a new file's name meanwhile, mayOverwrite() is asked, without the lock;
// false ends the save with B_CANCELED, true goes on if the file is then
// still as it was when asked (else it asks again). Without mayOverwrite the
// file is overwritten. On B_OK *written (if given) is the identity of the
// file as written, and *notKept (if given) what the file had and has no
// more, in words for the user ("its file capabilities"): what a rewrite in
// place makes the kernel drop and we may not give back. A rewrite in place
// with no room for its backup is refused with B_DEVICE_FULL before anything
// changes, and *noRoom (if given) says how much room and where.
status_t Save(const entry_ref& directory, const char* name, const SaveSource& source, const FileIdentity& expected,
              const std::function<bool()>& mayOverwrite, FileIdentity* written,
              std::vector<std::string>* notKept = nullptr, InPlaceSave::NoRoom* noRoom = nullptr);
// The same for `length` bytes at `bytes`.
status_t Save(const entry_ref& directory, const char* name, const uint8* bytes, int32 length,
              const FileIdentity& expected, const std::function<bool()>& mayOverwrite, FileIdentity* written,
              std::vector<std::string>* notKept = nullptr);

// Save with nothing expected and nobody to ask.
status_t Write(const entry_ref& directory, const char* name, const uint8* bytes, int32 length,
               FileIdentity* written = nullptr);

// Plain words for why a file could not be opened, for the open alert.
const char* ReadFailureReason(status_t status);

}  // namespace DocumentFile
