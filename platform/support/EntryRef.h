// A reference to a file-system entry: its directory's path and its leaf name.
// The entry need not exist.
#pragma once

#include <string>

struct entry_ref {
    std::string directory;  // absolute path of the directory; empty for an unset ref
    std::string name;       // leaf name; empty for a reference to the directory itself

    entry_ref() = default;
    entry_ref(std::string dir, std::string leaf) : directory(std::move(dir)), name(std::move(leaf)) {}

    // The full path: directory + "/" + name (or the directory alone without a name).
    std::string Path() const;
    bool IsSet() const { return !directory.empty(); }
    bool operator==(const entry_ref& o) const { return directory == o.directory && name == o.name; }
    bool operator!=(const entry_ref& o) const { return !(*this == o); }
};
