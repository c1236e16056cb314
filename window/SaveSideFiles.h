// The files a save makes beside the document: the temporary that is renamed
// over it, and the copy of the old content kept while the file is rewritten
// in place. Their names carry the leaf name (for people to read, cut to 150
// bytes), the editor's name and the process id, and a backup's also the
// file's identity (device, inode and birth time), which is what ties it to
// its file, whatever the file's name:
//   temporary  .<leaf>.tarnwicket-<pid>-XXXXXX
//   backup     .<leaf>.tarnwicket-backup-<device>-<inode>-<birth>-<pid>-XXXXXX
// A backup goes beside the file where the folder can be written, otherwise
// into the backup folder of the user's state directory, with visible names
// (no leading dot). A backup beside the file is also recorded there, as a
// link named <device>-<inode>-<birth>-<pid>-XXXXXX.tarnwicket-where, so that
// the file's other names, in other folders, find it too.
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

#include <SupportDefs.h>

namespace SaveSideFiles {

// Creates a new, empty temporary (mode 0600) for the file `leaf` in
// `directory`, locked (flock) for as long as it is open, so that no other
// save takes it for a dead one's. Returns its descriptor and sets *path, or
// returns -1 with errno set.
int CreateTemporary(const std::string& directory, const std::string& leaf, bool hidden, std::string* path);

// What ties a backup to the open file `fd`: its device, inode and birth
// time, as a backup's name spells them.
std::string IdentityOf(int fd);

// The backup name a finished temporary is renamed to: same folder, leaf and
// random part, marked as a backup of the file `identity` names.
std::string BackupNameFor(const std::string& temporaryPath, const std::string& identity);

// Removes the temporaries in `directory`, of any file, whose save is over
// without having finished: its process is gone and the file is unlocked.
// Only regular files of our own are touched, and in a document's folder
// (`hidden`) only hidden ones.
void RemoveStaleTemporaries(const std::string& directory, bool hidden);

// $XDG_STATE_HOME/tarnwicket/backup, or ~/.local/state/tarnwicket/backup;
// empty when neither can be found. MakeBackupDirectory creates it (0700).
std::string BackupDirectory();
status_t MakeBackupDirectory(std::string* directory);

// Records, and forgets, a backup that lies outside the backup directory.
// Recording is a help for finding it, not needed for its safety: it may
// fail unnoticed.
void Record(const std::string& backupPath);
void Forget(const std::string& backupPath);

// Backups an interrupted or failed save left of the file at `path` (links
// followed): those beside it, in the backup directory and recorded there,
// that carry the file's identity, sorted. Only regular files with one name
// owned by us or by the file's owner count, so that nobody can plant one;
// the backup of a save still running (which holds a lock on it) is not
// listed.
std::vector<std::string> FindBackups(const std::string& path);

}  // namespace SaveSideFiles
