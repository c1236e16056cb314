/*
 * Joins the two halves; "/" and "etc" give "/etc", not "//etc".
 */
#include "EntryRef.h"

std::string entry_ref::Path() const {
    if (name.empty()) return directory;
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}
