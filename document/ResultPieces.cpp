/*
 * Cuts the old pieces around the matches, one result piece per call, keeping its place between
 * calls.
 */
#include "ResultPieces.h"

bool ResultPieces::Next(Piece* out) {
    for (;;) {
        // Comes before the end test, so a replacement due after the last piece still goes out.
        if (replacementDue) {
            replacementDue = false;
            *out = replacement;
            return true;
        }
        if (index == pieces.size()) return false;
        const Piece& piece = pieces[index];
        if (at == piece.length) {
            start += piece.length;
            index++;
            at = 0;
            continue;
        }
        // A match can span pieces; the remainder carries over.
        if (skip > 0) {
            int64_t k = piece.length - at < skip ? piece.length - at : skip;
            at += k;
            skip -= k;
            continue;
        }
        int64_t target = next < replaced ? occurrences[size_t(next)] : INT64_MAX;
        int64_t run = target - (start + at);
        if (run >= piece.length - at) {
            *out = piece.Part(at, piece.length - at);
            at = piece.length;
            return true;
        }
        // In a 10-byte first piece, a 3-byte match at 4 yields bytes 0-3, any replacement, then
        // 7-9.
        next++;
        skip = skipBytes;
        replacementDue = replacement.length > 0;
        int64_t from = at;
        at += run;
        if (run > 0) {
            *out = piece.Part(from, run);
            return true;
        }
    }
}
