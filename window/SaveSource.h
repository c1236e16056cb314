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

    // A rewrite in place: only [writeFrom, writeTo) of the document is
    // written. Runs of the document's own file are read from `original`,
    // which holds the file's old bytes [from, to) at offset `at`, and
    // outside that range from the file itself, where the rewrite writes
    // nothing; runs at their own offset are already in place.
    struct InPlace {
        int original = -1;
        int64 from = 0, to = 0, at = 0;
        int64 writeFrom = 0, writeTo = 0;
    };

    // Writes every byte into `fd` from its start (in place, the part it
    // says); the caller sets the size. B_DEVICE_FULL when the file system
    // takes no more, B_IO_ERROR when the document's file cannot give its
    // bytes or changed meanwhile (SourceChanged).
    status_t WriteTo(int fd, const InPlace* inPlace = nullptr) const;

    // The part of the document [*first, *end) that differs from what the
    // file `fd` of `oldSize` bytes holds at the same offsets, for a rewrite
    // in place: from the pieces for a document read from that very file,
    // else by comparing the bytes (a read of the unchanged part). Past the
    // file's end everything differs; an unchanged document gives an empty
    // range.
    status_t ChangedRange(int fd, int64 oldSize, int64* first, int64* end) const;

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
