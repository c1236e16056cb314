// Fuzzes FindString and FindHexString against a naive search: the lowest
// match at or after start; failing that, with wrap, the lowest match that
// begins before start; an empty pattern is never found. A miss must leave
// the found range unwritten.
//
// Input: the start as a 16-bit little-endian number, taken modulo
// length + 4 and less one (so -1 to length + 2), then the pattern up to the
// first NUL, then the document (any bytes). Each input is searched in both
// modes, with and without wrap: as a string pattern, and as hex text.
//
// The document's spare bytes are filled with copies of the pattern, so a
// search that looks past the end finds a match that is not there.
#include <HEData.h>

#include <algorithm>
#include <cstring>

#include "FuzzSupport.h"

namespace {

struct Found {
    int32_t status;
    int32_t start;
    int32_t end;
    bool operator==(const Found&) const = default;
};

constexpr int32_t kUnwritten = -7;

Found NaiveFind(const Bytes& doc, const Bytes& pattern, int32_t start, bool wrap) {
    int64_t n = pattern.size();
    int64_t length = doc.size();
    auto matchesAt = [&](int64_t p) { return std::equal(pattern.begin(), pattern.end(), doc.begin() + p); };
    if (n == 0) return {-1, kUnwritten, kUnwritten};
    for (int64_t p = std::max(start, 0); p + n <= length; p++)
        if (matchesAt(p)) return {0, int32_t(p), int32_t(p + n)};
    if (wrap)
        for (int64_t p = 0; p < start && p + n <= length; p++)
            if (matchesAt(p)) return {0, int32_t(p), int32_t(p + n)};
    return {-1, kUnwritten, kUnwritten};
}

void FillSpare(HEData& doc, const Bytes& pattern) {
    if (pattern.empty()) return;
    for (int32_t i = 0; i < doc.spare; i++)
        doc.data[doc.length + i] = pattern[i % pattern.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    uint16_t rawStart = in.Uint16();
    std::string text = in.Text();
    Bytes bytes = in.Rest();
    int32_t length = int32_t(bytes.size());
    int32_t start = int32_t(rawStart % (length + 4)) - 1;

    const Bytes stringPattern(text.begin(), text.end());
    const Bytes hexPattern = DecodeHexText(text);

    HEData doc(bytes.data(), length);
    for (int mode = 0; mode < 2; mode++) {
        const Bytes& pattern = mode == 0 ? stringPattern : hexPattern;
        FillSpare(doc, pattern);
        for (bool wrap : {false, true}) {
            Found got{0, kUnwritten, kUnwritten};
            got.status = mode == 0 ? doc.FindString(start, text.c_str(), wrap, &got.start, &got.end)
                                   : doc.FindHexString(start, text.c_str(), wrap, &got.start, &got.end);
            if (!(got == NaiveFind(bytes, pattern, start, wrap))) {
                std::fprintf(stderr, "%s search, start %d, wrap %d: got %d [%d, %d)\n", mode == 0 ? "string" : "hex",
                             start, int(wrap), got.status, got.start, got.end);
                Check(false, "search agrees with the naive search");
            }
        }
    }
    Check(Bytes(doc.data, doc.data + doc.length) == bytes, "searching leaves the document as it was");
    return 0;
}
