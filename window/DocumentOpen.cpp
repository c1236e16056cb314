#include "DocumentOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <FileSource.h>
#include <HEDataStore.h>
#include <PieceStore.h>

#include "DocumentFile.h"
#include "FileIO.h"

namespace DocumentOpen {

namespace {

status_t OpenOnDemand(const entry_ref& ref, std::unique_ptr<Store>* store, FileIdentity* identity) {
    int fd = open(ref.Path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        status_t status = status_from_errno(errno);
        close(fd);
        return status;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY : B_UNSUPPORTED_FILE;
    }
    if (identity != nullptr) *identity = FileIdentity::Of(st);
    // Where the file system can share the file's blocks (btrfs, XFS), the
    // document reads a private clone of it, which nothing another program
    // does can change; elsewhere it reads the file, watched for changes.
    bool cloned = false;
    int clone = open(FileIO::DirectoryOf(ref.Path()).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (clone >= 0 && ioctl(clone, FICLONE, fd) == 0) {
        close(fd);
        fd = clone;
        cloned = true;
    } else if (clone >= 0) {
        close(clone);
    }
    try {
        auto file = std::make_unique<FileSource>(fd, int64(st.st_size));
        if (cloned) file->SetPrivate();
        *store = std::make_unique<PieceStore>(std::move(file));
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

}  // namespace

status_t Open(const entry_ref& ref, std::unique_ptr<Store>* store, FileIdentity* identity) {
    struct stat st;
    if (stat(ref.Path().c_str(), &st) != 0) return status_from_errno(errno);
    if (S_ISDIR(st.st_mode)) return B_IS_A_DIRECTORY;
    if (!S_ISREG(st.st_mode)) return B_UNSUPPORTED_FILE;
    if (st.st_size > kLargestInMemory) return OpenOnDemand(ref, store, identity);

    // Read whole, checked: the bytes go straight into the block the store
    // then holds, so opening needs the document and nothing beside it.
    HEData::Block block;
    int32 length = 0;
    status_t status = DocumentFile::ReadInto(
        ref,
        [&](size_t size) {
            block = HEData::NewBlock(int32(size));
            return block.get();
        },
        &length, identity);
    // Grown past the bound since it was looked at.
    if (status == B_FILE_TOO_LARGE) return OpenOnDemand(ref, store, identity);
    if (status != B_OK) return status;
    try {
        if (length <= kLargestInOneBlock)
            *store = std::make_unique<HEDataStore>(std::make_unique<HEData>(std::move(block), length));
        else
            *store = std::make_unique<PieceStore>(block.release(), int64(length));
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

}  // namespace DocumentOpen
