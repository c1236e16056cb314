// Rewriting a file in its own inode, for when a replacement file cannot
// stand in for it (other hard links, a folder we may not change, an owner we
// may not give). Only the part of the file the new content changes is
// rewritten, and a flushed copy of the old bytes there (RangeBackup) is made
// first; only then is the file rewritten, flushed, and the copy removed. A
// failed write puts the old bytes back from the copy. A process killed on
// the way leaves the file either as it was or beside the copy, which the
// next opening of the file offers to put back (PutBack); so does a failed
// write whose old bytes could not be put back for sure. A save that
// succeeds removes the backups of part of the file that earlier saves left,
// which no longer fit its content.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "FileIdentity.h"

class SaveSource;
class SaveTarget;

namespace InPlaceSave {

// Why a save was refused before it changed anything: the backup needs
// `bytes` and the disk holding `folder`, where it would go, has not got them.
struct NoRoom {
    int64 bytes = 0;
    std::string folder;
};

// `target` holds an existing regular file, opened and locked. On B_OK
// *written (if given) is the identity of the rewritten file, and *notKept
// (if given) lists what the kernel took from it on the write (set-id bits,
// file capabilities) and we could not give back. B_DEVICE_FULL with
// *noRoom (if given) set when there is no room for the backup anywhere it
// may go: nothing was changed.
status_t Write(const SaveTarget& target, const SaveSource& source, FileIdentity* written,
               std::vector<std::string>* notKept, NoRoom* noRoom = nullptr);

// Puts back into the file at `path` what the interrupted saves' `backups`
// (SaveSideFiles::FindBackups) kept of it, the latest first, so that it is
// again as before the earliest; each backup put back is removed. Refuses
// (B_BUSY) while a save holds the file, and a backup whose header names
// another file (B_BAD_DATA).
status_t PutBack(const std::string& path, const std::vector<std::string>& backups);

}  // namespace InPlaceSave
