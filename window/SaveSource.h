// What a save writes: plain bytes, or a document's, streamed piece by piece
// so that no copy of a large document is made in memory. Runs of a file read
// on demand go from file to file (copy_file_range, so that a file system that
// shares blocks copies almost nothing), and its holes stay holes.
#pragma once

#include <Document.h>
#include <SupportDefs.h>

class SaveSource {
public:
    SaveSource(const uint8* newBytes, int64 newLength) : bytes(newBytes), length(newLength) {}
    explicit SaveSource(const Document& document);

    int64 Length() const { return length; }

    // Where a rewrite in place reads the runs of the document's own file:
    // `original` holds the file's old content (a complete copy), and runs at
    // their own offset are already in place and are not written.
    struct InPlace {
        int original = -1;
    };

    // Writes every byte into `fd` from its start; the caller sets the
    // size. B_DEVICE_FULL when the file system takes no more, B_IO_ERROR
    // when the document's file cannot give its bytes or changed meanwhile
    // (SourceChanged).
    status_t WriteTo(int fd, const InPlace* inPlace = nullptr) const;

    // Bytes the write puts on disk, holes left out: what a new file needs
    // of free space.
    int64 DataBytes() const;

    // Whether the document reads runs of the file `fd` has open (same
    // device and inode): a rewrite of that file in place must read them
    // from a copy.
    bool ReadsFrom(int fd) const;

    // Whether the file the document reads on demand was changed by another
    // program since it was opened: what was written from it may mix its old
    // and new content, and must not take the file's place.
    bool SourceChanged() const;

private:
    const uint8* bytes = nullptr;
    int64 length = 0;
    const Document* document = nullptr;
};
