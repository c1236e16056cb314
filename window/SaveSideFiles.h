// The files a save makes beside the document: the temporary that is renamed
// over it, and the copy of the old content kept while the file is rewritten
// in place. Their names carry the leaf name, the editor's name and the
// process id, so that a later save recognises what a killed process left:
//   temporary  .<leaf>.tarnwicket-<pid>-XXXXXX
//   backup     .<leaf>.tarnwicket-backup-<pid>-XXXXXX
// A backup goes beside the file where the folder can be written, otherwise
// into the backup folder of the user's state directory, where its key is
// <device>-<inode>-<leaf> (visible names there, no leading dot).
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

#include <SupportDefs.h>

namespace SaveSideFiles {

// Creates a new, empty temporary (mode 0600) for `key` in `directory`.
// Returns its descriptor and sets *path, or returns -1 with errno set.
int CreateTemporary(const std::string& directory, const std::string& key, bool hidden, std::string* path);

// The backup name a finished temporary is renamed to: same folder and
// random part, marked as a backup.
std::string BackupNameFor(const std::string& temporaryPath);

// Removes the temporaries for `key` in `directory` whose process is gone.
void RemoveStaleTemporaries(const std::string& directory, const std::string& key, bool hidden);

// $XDG_STATE_HOME/tarnwicket/backup, or ~/.local/state/tarnwicket/backup;
// empty when neither can be found. MakeBackupDirectory creates it (0700).
std::string BackupDirectory();
status_t MakeBackupDirectory(std::string* directory);

// The key of a file's backups in the backup directory.
std::string StateKey(const std::string& leaf, const struct stat& st);

// Backups an interrupted or failed save left of the file at `path` (links
// followed), beside it and in the backup directory, sorted; the backup of a
// save still running (which holds a lock on it) is not listed.
std::vector<std::string> FindBackups(const std::string& path);

}  // namespace SaveSideFiles
