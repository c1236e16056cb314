#include "SaveSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <Errors.h>
#include <FileSource.h>
#include <PieceStore.h>

#include "FileIO.h"
#include "WriteWatch.h"

namespace {

const PieceStore* PiecesOf(const Document* document) {
    return document != nullptr ? dynamic_cast<const PieceStore*>(&document->Bytes()) : nullptr;
}

// Copies [from, from + count) of `in` to `at` of `out`: within the kernel
// where it can, else through a buffer.
status_t CopyRange(int in, int64 from, int out, int64 at, int64 count) {
    while (count > 0) {
        loff_t inOffset = from, outOffset = at;
        ssize_t n = copy_file_range(in, &inOffset, out, &outOffset,
                                    size_t(count < int64(FileIO::kChunk) ? count : int64(FileIO::kChunk)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A save run as long work reports and may be stopped here too.
        if (WriteWatch* watch = WriteWatch::Current(); watch != nullptr) {
            FileIO::Pace(out, off_t(at), size_t(n));
            if (!watch->Written(size_t(n))) return B_CANCELED;
        }
        from += n;
        at += n;
        count -= n;
    }
    if (count == 0) return B_OK;
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[FileIO::kChunk]);
    if (!buffer) return B_NO_MEMORY;
    while (count > 0) {
        int64 piece = count < int64(FileIO::kChunk) ? count : int64(FileIO::kChunk);
        ssize_t n = pread(in, buffer.get(), size_t(piece), off_t(from));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return B_IO_ERROR;
        status_t status = FileIO::WriteAll(out, buffer.get(), size_t(n), off_t(at));
        if (status != B_OK) return status;
        from += n;
        at += n;
        count -= n;
    }
    return B_OK;
}

// Zeros over [at, at + count) of a file that may hold other bytes there:
// a hole where the file system can make one.
status_t Clear(int out, int64 at, int64 count) {
    if (count <= 0) return B_OK;
    if (fallocate(out, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(at), off_t(count)) == 0) return B_OK;
    std::vector<uint8> zeros(size_t(count < int64(FileIO::kChunk) ? count : int64(FileIO::kChunk)), 0);
    while (count > 0) {
        int64 piece = count < int64(zeros.size()) ? count : int64(zeros.size());
        status_t status = FileIO::WriteAll(out, zeros.data(), size_t(piece), off_t(at));
        if (status != B_OK) return status;
        at += piece;
        count -= piece;
    }
    return B_OK;
}

// The file's bytes [from, from + count) to `at` of `out`, data only: its
// holes become holes (or zeros, where `out` held bytes before).
status_t CopyFileRun(int in, int64 from, int out, int64 at, int64 count, bool outHasBytes) {
    int64 end = from + count;
    while (from < end) {
        off_t data = lseek(in, off_t(from), SEEK_DATA);
        if (data < 0 || data >= end) {
            // A hole to the end of the run (ENXIO: none after `from`).
            return outHasBytes ? Clear(out, at, end - from) : B_OK;
        }
        if (data > from && outHasBytes) {
            status_t status = Clear(out, at, data - from);
            if (status != B_OK) return status;
        }
        at += data - from;
        from = data;
        off_t hole = lseek(in, off_t(from), SEEK_HOLE);
        int64 stop = hole < 0 || hole > end ? end : int64(hole);
        status_t status = CopyRange(in, from, out, at, stop - from);
        if (status != B_OK) return status;
        at += stop - from;
        from = stop;
    }
    return B_OK;
}

}  // namespace

SaveSource::SaveSource(const Document& doc) : length(doc.Length()), document(&doc) {
    int64 whole = 0;
    bytes = doc.Contiguous(&whole);
}

bool SaveSource::ReadsFrom(int fd) const {
    const PieceStore* pieces = PiecesOf(document);
    if (pieces == nullptr || pieces->File() == nullptr) return false;
    struct stat a, b;
    return fstat(fd, &a) == 0 && fstat(pieces->File()->Descriptor(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool SaveSource::SourceChanged() const {
    const PieceStore* pieces = PiecesOf(document);
    return pieces != nullptr && pieces->File() != nullptr && pieces->File()->Changed();
}

int64 SaveSource::DataBytes() const {
    const PieceStore* pieces = PiecesOf(document);
    if (bytes != nullptr || pieces == nullptr || pieces->File() == nullptr) return length;
    int in = pieces->File()->Descriptor();
    int64 total = 0;
    for (const PieceStore::Piece& piece : pieces->Pieces()) {
        if (piece.mem != nullptr) {
            total += piece.length;
            continue;
        }
        int64 from = piece.offset, end = piece.offset + piece.length;
        while (from < end) {
            off_t data = lseek(in, off_t(from), SEEK_DATA);
            if (data < 0 || data >= end) break;
            off_t hole = lseek(in, data, SEEK_HOLE);
            int64 stop = hole < 0 || hole > end ? end : int64(hole);
            total += stop - int64(data);
            from = stop;
        }
    }
    return total;
}

status_t SaveSource::WriteTo(int fd, const InPlace* inPlace) const {
    if (bytes != nullptr || length == 0) return FileIO::WriteAll(fd, bytes, size_t(length));
    const PieceStore* pieces = PiecesOf(document);
    if (pieces == nullptr) {
        // Any other store: read and written a chunk at a time.
        std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[FileIO::kChunk]);
        if (!buffer) return B_NO_MEMORY;
        for (int64 at = 0; at < length;) {
            int64 n = length - at < int64(FileIO::kChunk) ? length - at : int64(FileIO::kChunk);
            if (document->Read(at, n, buffer.get()) != 0) return B_IO_ERROR;
            status_t status = FileIO::WriteAll(fd, buffer.get(), size_t(n), off_t(at));
            if (status != B_OK) return status;
            at += n;
        }
        return B_OK;
    }
    const FileSource* file = pieces->File();
    if (file != nullptr && file->Failed()) return B_IO_ERROR;
    bool sameFile = inPlace != nullptr && ReadsFrom(fd);
    int in = file == nullptr ? -1 : sameFile ? inPlace->original : file->Descriptor();
    std::vector<PieceStore::Piece> list = pieces->Pieces();
    int64 inMemory = 0;
    for (const PieceStore::Piece& piece : list)
        if (piece.mem != nullptr) inMemory += piece.length;
    // Bytes in memory are gathered into whole chunks, so that a document of
    // many small pieces is written in few calls; the buffer no larger than
    // they are, so a save of a few typed bytes pays for no 4 MiB of fresh
    // pages.
    size_t size = inMemory < int64(FileIO::kChunk) ? size_t(inMemory > 0 ? inMemory : 1) : FileIO::kChunk;
    std::unique_ptr<uint8[]> staging(new (std::nothrow) uint8[size]);
    if (!staging) return B_NO_MEMORY;
    int64 staged = 0, stagedAt = 0;
    auto flush = [&] {
        status_t status = staged > 0 ? FileIO::WriteAll(fd, staging.get(), size_t(staged), off_t(stagedAt)) : B_OK;
        stagedAt += staged;
        staged = 0;
        return status;
    };
    int64 at = 0;
    for (const PieceStore::Piece& piece : list) {
        status_t status = B_OK;
        if (piece.mem != nullptr) {
            for (int64 done = 0; done < piece.length && status == B_OK;) {
                int64 n = piece.length - done < int64(size) - staged ? piece.length - done : int64(size) - staged;
                memcpy(staging.get() + staged, piece.mem + done, size_t(n));
                staged += n;
                done += n;
                if (staged == int64(size)) status = flush();
            }
        } else {
            status = flush();
            if (status == B_OK && !(sameFile && piece.offset == at))  // else already in its place
                status = CopyFileRun(in, piece.offset, fd, at, piece.length, inPlace != nullptr);
            stagedAt = at + piece.length;
        }
        if (status != B_OK) return status;
        at += piece.length;
    }
    // A rewrite of the file itself changes it; any other write has read
    // runs of a file that must have stayed as it was.
    if (!sameFile && SourceChanged()) return B_IO_ERROR;
    return flush();
}
