// An open file. Errors are status codes mapped from the system's.
#pragma once

#include <sys/types.h>

#include <EntryRef.h>
#include <StorageDefs.h>

class BDirectory;
class BEntry;

class BFile {
public:
    BFile();
    BFile(const entry_ref* ref, uint32 openMode);
    BFile(const BEntry* entry, uint32 openMode);
    BFile(const char* path, uint32 openMode);
    BFile(const BDirectory* dir, const char* path, uint32 openMode);
    // A copy has its own descriptor on the same open file (and position).
    BFile(const BFile& other);
    BFile& operator=(const BFile& other);
    ~BFile();

    // Opening never blocks: anything but a regular file (a FIFO, a device, a
    // socket) is refused with B_UNSUPPORTED_FILE, a directory with
    // B_IS_A_DIRECTORY.
    status_t SetTo(const entry_ref* ref, uint32 openMode);
    status_t SetTo(const BEntry* entry, uint32 openMode);
    status_t SetTo(const char* path, uint32 openMode);
    status_t SetTo(const BDirectory* dir, const char* path, uint32 openMode);
    void Unset();
    status_t InitCheck() const;

    status_t GetSize(off_t* size) const;
    status_t SetSize(off_t size);
    // Read and Write return the byte count or a negative status; they loop over
    // short transfers until done, end of file or an error. An error is
    // returned even when some bytes had moved (the position has then moved too).
    ssize_t Read(void* buffer, size_t size);
    ssize_t Write(const void* buffer, size_t size);
    ssize_t ReadAt(off_t location, void* buffer, size_t size);
    ssize_t WriteAt(off_t location, const void* buffer, size_t size);
    off_t Seek(off_t position, uint32 seekMode);
    off_t Position() const;
    status_t Sync();
    bool IsReadable() const;
    bool IsWritable() const;
    int FileDescriptor() const { return fd; }

private:
    int fd = -1;
    uint32 mode = 0;
    status_t status = B_NO_INIT;
};
