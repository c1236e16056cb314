/*
 * Turns paths into one absolute form and takes them apart and together again as plain text; only
 * the current directory is asked of the system. The splitting functions and
 * ref_for_normalized_path expect the form that normalize_path produces.
 */
#include "StoragePaths.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include <StorageDefs.h>

namespace platform {

std::string current_directory() {
    std::vector<char> buffer(PATH_MAX);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
    return buffer.data();
}

std::string normalize_path(const std::string& path, const std::string& base) {
    std::string full;
    if (!path.empty() && path[0] == '/')
        full = path;
    else
        full = (base.empty() ? current_directory() : base) + "/" + path;

    // Components are kept on a stack and ".." removes the last one; at the root it has no effect.
    // With base "/a/x", "../b//c/" becomes "/a/x/../b//c/", x is dropped, empty parts are skipped,
    // and the result is "/a/b/c".
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t slash = full.find('/', i);
        if (slash == std::string::npos) slash = full.size();
        std::string part = full.substr(i, slash - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = slash + 1;
    }
    if (parts.empty()) return "/";
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result;
}

std::string join_path(const std::string& directory, const std::string& leaf) {
    if (leaf.empty()) return directory;
    if (directory.empty() || directory.back() == '/') return directory + leaf;
    return directory + "/" + leaf;
}

std::string parent_path(const std::string& path) {
    size_t slash = path.rfind('/');
    // A slash at index 0 is the root's own, so "/a" gives "/" and not an empty string.
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string leaf_name(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    return path.substr(slash + 1);
}

status_t check_path_length(const std::string& path) {
    // Reaching a limit already fails, which leaves room for the terminating null in a buffer of
    // that size.
    if (path.size() >= B_PATH_NAME_LENGTH) return B_NAME_TOO_LONG;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash - start >= B_FILE_NAME_LENGTH) return B_NAME_TOO_LONG;
        start = slash + 1;
    }
    return B_OK;
}

entry_ref ref_for_normalized_path(const std::string& path) {
    if (path == "/") return entry_ref("/", "");
    return entry_ref(parent_path(path), leaf_name(path));
}

std::string path_of_ref(const entry_ref& ref) {
    if (!ref.IsSet()) return std::string();
    // The base "/" keeps the result independent of the current directory.
    return normalize_path(join_path(ref.directory, ref.name), "/");
}

}  // namespace platform
