// Path arithmetic shared by the storage classes and the file panel. Paths are
// handled lexically: "." and ".." are folded without asking the file system,
// as a shell's cd does, so a path through a linked directory keeps its shape.
#pragma once

#include <string>

#include <EntryRef.h>
#include <SupportDefs.h>

namespace platform {

// The current working directory, or "/" if it cannot be read.
std::string current_directory();

// An absolute, normalised form of path (relative paths start at base, or at
// the current directory when base is empty): single slashes, no "." or ".."
// components, no trailing slash except for "/" itself.
std::string normalize_path(const std::string& path, const std::string& base = std::string());

// a + "/" + b for an absolute a, without doubling the slash after "/".
std::string join_path(const std::string& directory, const std::string& leaf);

// The parent of a normalised path ("/" for "/" itself) and its last component
// (empty for "/").
std::string parent_path(const std::string& path);
std::string leaf_name(const std::string& path);

// B_OK, or B_NAME_TOO_LONG when the path or one of its components is longer
// than the platform allows.
status_t check_path_length(const std::string& path);

// The ref of a normalised path: its directory and leaf ("/" has no leaf).
entry_ref ref_for_normalized_path(const std::string& path);

// The full path a ref names, normalised; empty for an unset ref.
std::string path_of_ref(const entry_ref& ref);

}  // namespace platform
