// A directory of the file system.
#pragma once

#include <string>

#include <EntryRef.h>
#include <StorageDefs.h>

class BEntry;

class BDirectory {
public:
    BDirectory();
    explicit BDirectory(const entry_ref* ref);
    explicit BDirectory(const char* path);
    ~BDirectory();

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    status_t InitCheck() const;
    status_t GetEntry(BEntry* entry) const;
    bool Contains(const char* path) const;
    status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
    status_t CreateFile(const char* path, class BFile* file, bool failIfExists = false);
    const char* Path() const;

private:
    std::string path;
    status_t status = B_NO_INIT;
};
