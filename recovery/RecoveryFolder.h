// Where journals are kept: $XDG_STATE_HOME/tarnwicket/recovery, or
// ~/.local/state/tarnwicket/recovery. They hold the user's unsaved bytes, so
// the folder is the user's own, 0700, and its files 0600; a folder another
// user owns or could enter is not used.
#pragma once

#include <string>

namespace RecoveryFolder {

// Unless TARNWICKET_NO_RECOVERY is set (to anything but "" or "0").
bool Enabled();
// The folder's path, whether it exists or not; empty when there is no home.
std::string Path();
// Makes the folder and its missing parents; the folder and "tarnwicket"
// above it must then be directories we own that no one else can enter (their
// permissions are narrowed to 0700 if they are ours). False, with a reason
// in plain words, when it cannot be.
bool Make(const std::string& path, std::string* reason);

// Journal files end in this.
constexpr const char* kSuffix = ".twj";
// A journal being made: its header is written under this prefix and the
// file renamed once it is whole.
constexpr const char* kNewPrefix = ".new-";

}  // namespace RecoveryFolder
