// Rewriting a file in its own inode, for when a replacement file cannot
// stand in for it (other hard links, a folder we may not change, an owner we
// may not give). A complete, flushed copy of the old content is made first;
// only then is the file rewritten, flushed, and the copy removed. A failed
// write puts the old content back from the copy. A process killed on the way
// leaves the file either as it was or beside a whole copy of what it was,
// which the next opening of the file reports; so does a failed write whose
// old content could not be put back for sure.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "FileIdentity.h"

class SaveSource;
class SaveTarget;

namespace InPlaceSave {

// `target` holds an existing regular file, opened and locked. On B_OK
// *written (if given) is the identity of the rewritten file, and *notKept
// (if given) lists what the kernel took from it on the write (set-id bits,
// file capabilities) and we could not give back.
status_t Write(const SaveTarget& target, const SaveSource& source, FileIdentity* written,
               std::vector<std::string>* notKept);

}  // namespace InPlaceSave
