#include "SaveSource.h"

#include <algorithm>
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
    for (const PieceStore::Piece& piece : pieces->Pieces())
        total += piece.mem != nullptr ? piece.length : FileIO::DataIn(in, piece.offset, piece.offset + piece.length);
    return total;
}

status_t SaveSource::ChangedRange(int fd, int64 oldSize, int64* first, int64* end) const {
    const PieceStore* pieces = PiecesOf(document);
    if (pieces != nullptr && ReadsFrom(fd)) {
        // Runs of the file at their own offset are the file's bytes: what
        // lies between the first and the last other piece is what changes.
        *first = -1;
        *end = 0;
        int64 at = 0;
        for (const PieceStore::Piece& piece : pieces->Pieces()) {
            if (piece.length > 0 && (piece.mem != nullptr || piece.offset != at)) {
                if (*first < 0) *first = at;
                *end = at + piece.length;
            }
            at += piece.length;
        }
        if (*first < 0) *first = *end = std::min(length, oldSize);
        if (length != oldSize) *end = std::max(*end, length);
        return B_OK;
    }
    // Otherwise compared with the file, from the start and, for the same
    // length, from the end: a read of the file where it did not change,
    // which costs less than writing it.
    std::unique_ptr<uint8[]> mine(new (std::nothrow) uint8[FileIO::kChunk]);
    std::unique_ptr<uint8[]> theirs(new (std::nothrow) uint8[FileIO::kChunk]);
    if (!mine || !theirs) return B_NO_MEMORY;
    auto compare = [&](int64 at, int64 n, int64* differs, bool last) -> status_t {
        const uint8* own = bytes != nullptr ? bytes + at : mine.get();
        if (bytes == nullptr && document->Read(at, n, mine.get()) != 0) return B_IO_ERROR;
        for (int64 got = 0; got < n;) {
            ssize_t r = pread(fd, theirs.get() + got, size_t(n - got), off_t(at + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return r < 0 ? status_from_errno(errno) : B_IO_ERROR;
            got += r;
        }
        *differs = -1;
        for (int64 i = 0; i < n; i++) {
            int64 k = last ? n - 1 - i : i;
            if (own[k] != theirs[k]) {
                *differs = at + k;
                break;
            }
        }
        return B_OK;
    };
    int64 common = std::min(length, oldSize), differs = -1;
    *first = common;
    for (int64 at = 0; at < common && differs < 0; at += int64(FileIO::kChunk)) {
        status_t status = compare(at, std::min(int64(FileIO::kChunk), common - at), &differs, false);
        if (status != B_OK) return status;
    }
    if (differs >= 0) *first = differs;
    *end = length;
    if (length != oldSize) return B_OK;
    *end = *first;
    differs = -1;
    for (int64 stop = length; stop > *first && differs < 0; stop -= int64(FileIO::kChunk)) {
        int64 n = std::min(int64(FileIO::kChunk), stop - *first);
        status_t status = compare(stop - n, n, &differs, true);
        if (status != B_OK) return status;
    }
    if (differs >= 0) *end = differs + 1;
    return B_OK;
}

namespace {

// The old bytes [from, from + count) of the file being rewritten, copied to
// `at`: those the backup holds from it, the rest (which the rewrite does
// not touch) from the file itself.
status_t CopyOld(int fd, const SaveSource::InPlace& inPlace, int64 from, int64 at, int64 count) {
    while (count > 0) {
        bool backedUp = from >= inPlace.from && from < inPlace.to;
        int64 stop = backedUp ? inPlace.to : from < inPlace.from ? inPlace.from : from + count;
        int64 n = std::min(count, stop - from);
        status_t status = backedUp ? CopyFileRun(inPlace.original, inPlace.at + from - inPlace.from, fd, at, n, true)
                                   : CopyFileRun(fd, from, fd, at, n, true);
        if (status != B_OK) return status;
        from += n;
        at += n;
        count -= n;
    }
    return B_OK;
}

}  // namespace

status_t SaveSource::WriteTo(int fd, const InPlace* inPlace) const {
    // In place only the changed part is written; the rest is there already.
    int64 lo = inPlace != nullptr ? std::clamp(inPlace->writeFrom, int64(0), length) : 0;
    int64 hi = inPlace != nullptr ? std::clamp(inPlace->writeTo, lo, length) : length;
    if (bytes != nullptr || length == 0) return FileIO::WriteAll(fd, bytes + lo, size_t(hi - lo), off_t(lo));
    const PieceStore* pieces = PiecesOf(document);
    if (pieces == nullptr) {
        // Any other store: read and written a chunk at a time.
        std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[FileIO::kChunk]);
        if (!buffer) return B_NO_MEMORY;
        for (int64 at = lo; at < hi;) {
            int64 n = hi - at < int64(FileIO::kChunk) ? hi - at : int64(FileIO::kChunk);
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
    int in = file == nullptr ? -1 : file->Descriptor();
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
    int64 staged = 0, stagedAt = lo;
    auto flush = [&] {
        status_t status = staged > 0 ? FileIO::WriteAll(fd, staging.get(), size_t(staged), off_t(stagedAt)) : B_OK;
        stagedAt += staged;
        staged = 0;
        return status;
    };
    int64 at = 0;
    for (const PieceStore::Piece& piece : list) {
        // The part of the piece that is written.
        int64 start = std::max(at, lo), stop = std::min(at + piece.length, hi), skip = start - at;
        status_t status = B_OK;
        if (start >= stop) {
            // before or after what is written
        } else if (piece.mem != nullptr) {
            for (int64 done = skip; done < skip + stop - start && status == B_OK;) {
                int64 n = std::min(skip + stop - start - done, int64(size) - staged);
                memcpy(staging.get() + staged, piece.mem + done, size_t(n));
                staged += n;
                done += n;
                if (staged == int64(size)) status = flush();
            }
        } else {
            status = flush();
            if (status == B_OK && sameFile && piece.offset != at)  // else already in its place
                status = CopyOld(fd, *inPlace, piece.offset + skip, start, stop - start);
            else if (status == B_OK && !sameFile)
                status = CopyFileRun(in, piece.offset + skip, fd, start, stop - start, inPlace != nullptr);
            stagedAt = stop;
        }
        if (status != B_OK) return status;
        at += piece.length;
        if (at >= hi) break;
    }
    // A rewrite of the file itself changes it; any other write has read
    // runs of a file that must have stayed as it was.
    if (!sameFile && SourceChanged()) return B_IO_ERROR;
    return flush();
}
