// A journal that a program left when it stopped before saving: found in the
// recovery folder at start, or when its file is opened, and held (locked)
// by this program while the user decides. A journal a running program
// writes is locked by it and never taken.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "FileStamp.h"
#include "JournalFormat.h"

class OrphanJournal {
public:
    // Every journal in `folder` no running program holds, read whole, each
    // now held by this program. Leftovers of journals that were never
    // finished being made are removed.
    static std::vector<std::unique_ptr<OrphanJournal>> ClaimAll(const std::string& folder);
    // Lets it go: the file stays for a later start.
    ~OrphanJournal();
    OrphanJournal(const OrphanJournal&) = delete;
    OrphanJournal& operator=(const OrphanJournal&) = delete;

    const std::string& Path() const { return path; }
    const JournalFormat::Contents& Contents() const { return contents; }
    // The document the changes apply to: the file as read back by the last
    // Revert, else as the window first read it.
    FileStamp Base() const;
    // When the last change was written.
    time_t LastChange() const { return lastChange; }
    // Bytes the changes add (negative: remove); false when the records do
    // not fit the document.
    bool NetBytes(int64_t* net) const;

    // Deletes the file.
    void Discard();
    // Hands the open, locked file over (to Journal::Continue).
    int TakeDescriptor();

private:
    OrphanJournal() = default;

    int fd = -1;
    std::string path;
    std::vector<unsigned char> bytes;
    JournalFormat::Contents contents;
    time_t lastChange = 0;
};
