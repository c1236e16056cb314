// A directory of the file system.
#pragma once

#include <dirent.h>

#include <string>

#include <EntryRef.h>
#include <StorageDefs.h>

class BEntry;

class BDirectory {
public:
    BDirectory();
    explicit BDirectory(const entry_ref* ref);
    explicit BDirectory(const char* path);
    // A copy names the same directory and starts its own listing.
    BDirectory(const BDirectory& other);
    BDirectory& operator=(const BDirectory& other);
    ~BDirectory();

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    status_t InitCheck() const;
    status_t GetEntry(BEntry* entry) const;
    bool Contains(const char* path) const;
    status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
    status_t CreateFile(const char* path, class BFile* file, bool failIfExists = false);
    const char* Path() const;

    // Listing, in the file system's order, without "." and "..". Each call
    // gives the next entry; B_ENTRY_NOT_FOUND at the end. Rewind starts over.
    status_t GetNextRef(entry_ref* ref);
    status_t GetNextEntry(BEntry* entry, bool traverse = false);
    status_t Rewind();
    int32 CountEntries() const;  // O(entries); negative status on error

private:
    std::string path;
    status_t status = B_NO_INIT;
    DIR* listing = nullptr;  // open while a listing is under way; owned

    status_t NextName(std::string* name);
};
