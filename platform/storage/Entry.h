// A named entry of the file system, which need not exist.
#pragma once

#include <string>

#include <EntryRef.h>
#include <StorageDefs.h>

class BDirectory;

class BEntry {
public:
    BEntry();
    BEntry(const entry_ref* ref, bool traverse = false);
    BEntry(const BDirectory* dir, const char* path, bool traverse = false);
    explicit BEntry(const char* path, bool traverse = false);
    ~BEntry();

    // With traverse, a symbolic link is followed to what it names.
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
    status_t SetTo(const char* path, bool traverse = false);
    void Unset();
    status_t InitCheck() const;

    bool Exists() const;
    bool IsFile() const;
    bool IsDirectory() const;
    bool IsSymLink() const;
    status_t GetName(char* buffer) const;  // B_FILE_NAME_LENGTH bytes
    status_t GetRef(entry_ref* ref) const;
    status_t GetParent(BEntry* entry) const;
    status_t GetParent(BDirectory* dir) const;
    status_t GetPath(std::string* path) const;
    status_t GetSize(off_t* size) const;
    status_t Remove();
    const char* Path() const;

private:
    std::string entryPath;  // absolute, normalised
    status_t status = B_NO_INIT;
};

// Fills ref for a path (made absolute); the entry need not exist.
status_t get_ref_for_path(const char* path, entry_ref* ref);
