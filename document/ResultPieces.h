#pragma once

#include <cstdint>
#include <vector>

#include "PieceStore.h"

// The pieces of Replace All's result in order: the document's pieces with
// the first `replaced` occurrences cut out and the replacement put in each
// one's place. Reads the occurrences once, front to back.
class ResultPieces {
public:
    using Piece = PieceStore::Piece;
    ResultPieces(const std::vector<Piece>& source, const std::vector<int64_t>& positions, int64_t count, int64_t n,
                 const Piece& with)
        : pieces(source), occurrences(positions), replaced(count), skipBytes(n), replacement(with) {}

    // The next piece into *out; false past the last.
    bool Next(Piece* out);

private:
    const std::vector<Piece>& pieces;
    const std::vector<int64_t>& occurrences;
    int64_t replaced;
    int64_t skipBytes;  // the pattern's length
    Piece replacement;
    size_t index = 0;   // the piece being cut
    int64_t start = 0;  // where it starts in the document
    int64_t at = 0;     // how far into it
    int64_t next = 0;   // the next occurrence to cut out
    int64_t skip = 0;   // bytes of the current occurrence still to leave out
    bool replacementDue = false;
};
