#include "StoreScan.h"

#include <cstring>

namespace StoreScan {

namespace {

// memchr finds each candidate first byte, memcmp checks the rest, so the
// scan runs at memory speed when the first byte is rare.
int64_t FindReading(const Store& store, int64_t from, int64_t to, const unsigned char* pattern, int32_t n) {
    int64_t found = -1;
    const unsigned char first = pattern[0];
    Walk(store, from, to + 1, n - 1, [&](const unsigned char* base, int64_t, int64_t at, int64_t starts) {
        const unsigned char* p = base;
        const unsigned char* end = base + starts;
        while (p < end) {
            p = static_cast<const unsigned char*>(memchr(p, first, size_t(end - p)));
            if (!p) return true;
            // The second byte inline: with a frequent first byte most
            // candidates fail there, and a call per candidate would dominate.
            if (n == 1 || (p[1] == pattern[1] && memcmp(p + 2, pattern + 2, size_t(n - 2)) == 0)) {
                found = at + (p - base);
                return false;
            }
            p++;
        }
        return true;
    });
    return found;
}

// Holes shorter than this are read like any other bytes.
constexpr int64_t kLeastHole = int64_t(1) << 16;

}  // namespace

// A pattern that is not all zeros cannot lie wholly in a hole: the holes of
// a sparse file are skipped, and only the bytes around them read.
int64_t Find(const Store& store, int64_t from, int64_t to, const unsigned char* pattern, int32_t n) {
    bool zeros = true;
    for (int32_t i = 0; i < n && zeros; i++)
        zeros = pattern[i] == 0;
    int64_t least = n > kLeastHole ? n : kLeastHole;
    while (!zeros && from <= to) {
        int64_t start, end;
        if (!store.NextHole(from, to + n, least, &start, &end)) break;
        // Matches starting before the hole, some reaching into it.
        if (start > from) {
            int64_t found = FindReading(store, from, start - 1 < to ? start - 1 : to, pattern, n);
            if (found >= 0) return found;
        }
        // Then those starting in its last n - 1 bytes and after.
        from = end - n + 1;
    }
    return from <= to ? FindReading(store, from, to, pattern, n) : -1;
}

bool FindAll(const Store& store, const unsigned char* pattern, int32_t n, int64_t limit,
             const std::function<bool(int64_t)>& found) {
    int64_t length = store.Length();
    if (n <= 0 || n > length || limit <= 0) return true;
    int64_t next = 0;  // the lowest position the next match may start at
    int64_t count = 0;
    bool stopped = false;
    bool ok =
        Walk(store, 0, length - n + 1, n - 1, [&](const unsigned char* base, int64_t, int64_t at, int64_t starts) {
            const unsigned char first = pattern[0];
            const unsigned char* p = base + (next > at ? next - at : 0);
            const unsigned char* end = base + starts;
            while (p < end) {
                p = static_cast<const unsigned char*>(memchr(p, first, size_t(end - p)));
                if (!p) return true;
                if (n == 1 || (p[1] == pattern[1] && memcmp(p + 2, pattern + 2, size_t(n - 2)) == 0)) {
                    int64_t position = at + (p - base);
                    if (!found(position) || ++count >= limit) {
                        stopped = true;
                        return false;
                    }
                    next = position + n;
                    p += n;
                    continue;
                }
                p++;
            }
            return true;
        });
    return ok && !stopped ? true : ok;
}

}  // namespace StoreScan
