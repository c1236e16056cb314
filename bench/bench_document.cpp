// Throughput of the byte document on a 256 MiB document, each figure beside
// the C library call that bounds it: search against memchr and memmem over the
// same bytes, one-byte edits at offset 0 against one memmove of the document.
// Its ratios are printed by bench::PrintDocumentRatios.

#include <HEData.h>

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times searches and one-byte edits of the byte document against plain memchr, memmem and memmove
// over the same generated bytes. The searches share one document that is built on first use and
// stays unmodified, while each edit run and each memmove run makes its own bytes. The measured
// seconds come back keyed by benchmark name, and the closing table pairs them by those names. A
// renamed benchmark, capture label or iteration count therefore has to be changed in the table as
// well, or its row silently disappears.
constexpr int32_t kSize = 256 << 20;

// Random letters 'a'-'p', so 'e' starts a candidate every 16 bytes on
// average, while 0xF7 and 'Q' never occur. The document ends with
// "eQRS" and "\xF7QRS": each pattern matches once, at the very end.
const char kRare[] = "\xF7QRS";
// Each 'e' stops memchr, but 'Q' never follows one before the end, so FindBytes rejects those
// candidates on its inline second-byte test without calling memcmp.
const char kFrequent[] = "eQRS";
// Decodes to the same four bytes as kRare, so the string and hex searches scan for an identical
// pattern.
const char kRareHex[] = "F7 51 52 53";
const char kFrequentHex[] = "65 51 52 53";

std::vector<unsigned char> MakeBytes() {
    std::vector<unsigned char> bytes(kSize);
    // A fixed seed gives every run the same bytes. It must not be zero, since shifts and xors
    // would then yield zero forever.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    // Each step of the generator supplies eight letters, one from the low four bits of each of its
    // bytes. kSize is a multiple of 8, so no tail is left unfilled.
    for (int32_t i = 0; i + 8 <= kSize; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        for (int k = 0; k < 8; k++)
            bytes[i + k] = static_cast<unsigned char>('a' + ((x >> (8 * k)) & 0x0F));
    }
    // Puts the frequent match at kSize - 8 and the rare one at kSize - 4, so either search crosses
    // nearly the whole document. The count of 8 leaves out the terminating zero.
    memcpy(bytes.data() + kSize - 8, "eQRS\xF7QRS", 8);
    return bytes;
}

// One document for the searches, built once; the edits get their own.
HEData& SearchDocument() {
    // HEData copies the bytes, so the vector may die with the lambda. Callers fetch the document
    // before their timed loop, which keeps its construction out of the figures.
    static std::unique_ptr<HEData> doc = [] {
        std::vector<unsigned char> bytes = MakeBytes();
        return std::make_unique<HEData>(bytes.data(), kSize);
    }();
    return *doc;
}

void BM_memchr(benchmark::State& state) {
    HEData& doc = SearchDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(memchr(doc.data, 0xF7, doc.length));
    state.SetBytesProcessed(state.iterations() * int64_t(doc.length));
}

void BM_memmem(benchmark::State& state, const char* pattern) {
    HEData& doc = SearchDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(doc.data, doc.length, pattern, strlen(pattern)));
    state.SetBytesProcessed(state.iterations() * int64_t(doc.length));
}

void BM_FindString(benchmark::State& state, const char* pattern) {
    HEData& doc = SearchDocument();
    int32_t foundStart = 0, foundEnd = 0;
    for (auto _ : state) {
        // A run marked as failed is left out of the collected results, so the table drops its rows
        // instead of showing a false ratio.
        if (doc.FindString(0, pattern, false, &foundStart, &foundEnd) != 0) state.SkipWithError("pattern not found");
        benchmark::DoNotOptimize(foundStart);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(doc.length));
}

void BM_FindHexString(benchmark::State& state, const char* pattern) {
    HEData& doc = SearchDocument();
    int32_t foundStart = 0, foundEnd = 0;
    for (auto _ : state) {
        if (doc.FindHexString(0, pattern, false, &foundStart, &foundEnd) != 0) state.SkipWithError("pattern not found");
        benchmark::DoNotOptimize(foundStart);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(doc.length));
}

// The edits run exactly 256 times: a fresh document has 256 spare bytes, so
// the run of inserts includes the one growth step that 256 one-byte inserts
// cost in the long run.
constexpr int kEdits = 256;

void BM_memmove(benchmark::State& state, bool up) {
    std::vector<unsigned char> bytes = MakeBytes();
    // The extra byte lets both directions move exactly kSize bytes without leaving the buffer.
    bytes.resize(kSize + 1);
    for (auto _ : state) {
        if (up)
            memmove(bytes.data() + 1, bytes.data(), kSize);
        else
            memmove(bytes.data(), bytes.data() + 1, kSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}

void BM_Insert(benchmark::State& state) {
    std::vector<unsigned char> bytes = MakeBytes();
    HEData doc(bytes.data(), kSize);
    bytes = {};
    const unsigned char b = 'z';
    for (auto _ : state) {
        // The first insert also copies the whole document, because SaveFrom keeps the bytes that
        // Rewind needs; later ones find nothing left to save. Reserve grows once count >= spare,
        // so with 256 spare bytes it is the 256th insert, at spare 1, that grows the block.
        if (doc.Insert(0, &b, 1) != 0) state.SkipWithError("insert failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}

void BM_Delete(benchmark::State& state) {
    std::vector<unsigned char> bytes = MakeBytes();
    HEData doc(bytes.data(), kSize);
    bytes = {};
    for (auto _ : state) {
        // Here too only the first call pays for the saved copy. The document shrinks by a byte
        // each time, which hardly changes the move over 256 calls.
        if (doc.Delete(0, 1) != 0) state.SkipWithError("delete failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}

void BM_GetHexString(benchmark::State& state) {
    HEData& doc = SearchDocument();
    // Room for two digits and a space per byte plus the terminator, 49 bytes, enough even with a
    // space after every byte. The default groups of two use 41.
    unsigned char line[3 * 16 + 1];
    int32_t pos = 0;
    for (auto _ : state) {
        doc.GetHexString(pos, 16, line);
        benchmark::DoNotOptimize(line);
        pos = (pos + 16) & 0xFFFFF;  // walk a 1 MiB window, as scrolling does
    }
    state.SetBytesProcessed(state.iterations() * 16);
}

BENCHMARK(BM_memchr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_memmem, rare, kRare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_memmem, frequent, kFrequent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindString, rare, kRare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindString, frequent, kFrequent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindHexString, rare, kRareHex)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindHexString, frequent, kFrequentHex)->Unit(benchmark::kMillisecond);
// A fixed count adds "/iterations:256" to the benchmark's name, which the table's lookups include.
BENCHMARK_CAPTURE(BM_memmove, up, true)->Iterations(kEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert)->Iterations(kEdits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_memmove, down, false)->Iterations(kEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete)->Iterations(kEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetHexString);

}  // namespace

void bench::PrintDocumentRatios(const Results& results) {
    std::map<std::string, double> s;
    for (const auto& [name, result] : results)
        s[name] = result.seconds;
    // Prints a's time over b's, and nothing if either was not run, as under a filter. The goal is
    // only text here and is not checked.
    auto row = [&](const char* label, const std::string& a, const std::string& b, const char* goal) {
        auto ia = s.find(a), ib = s.find(b);
        if (ia == s.end() || ib == s.end()) return;
        printf("  %-44s %6.2f   %s\n", label, ia->second / ib->second, goal);
    };
    printf("\nRatios on a %d MiB document\n", kSize >> 20);
    printf("  throughput of the search / of the reference (higher is better)\n");
    // Both sides cover the same bytes, so the throughput ratio is the inverse of the time ratio
    // and the reference goes first: memchr at 10 ms and a search at 20 ms print 0.50.
    row("FindString, rare first byte / memchr", "BM_memchr", "BM_FindString/rare", "goal >= 0.5");
    row("FindHexString, rare first byte / memchr", "BM_memchr", "BM_FindHexString/rare", "goal >= 0.5");
    row("FindString, rare first byte / memmem", "BM_memmem/rare", "BM_FindString/rare", "");
    row("FindString, frequent first byte / memchr", "BM_memchr", "BM_FindString/frequent", "");
    row("FindHexString, frequent first byte / memchr", "BM_memchr", "BM_FindHexString/frequent", "");
    row("FindString, frequent first byte / memmem", "BM_memmem/frequent", "BM_FindString/frequent", "");
    printf("  time of the edit / of one memmove of the document (lower is better)\n");
    // Here the edit goes first, since its cost is wanted: 30 ms against a memmove of 25 ms prints
    // 1.20.
    row("Insert of one byte at 0 / memmove up", "BM_Insert/iterations:256", "BM_memmove/up/iterations:256",
        "goal <= 1.5");
    row("Delete of one byte at 0 / memmove down", "BM_Delete/iterations:256", "BM_memmove/down/iterations:256",
        "goal <= 1.5");
    // Results are in seconds whatever unit a benchmark displays, hence the factor of 1e9 for
    // nanoseconds.
    if (auto it = s.find("BM_GetHexString"); it != s.end())
        printf("  GetHexString of one 16-byte line: %.1f ns\n", it->second * 1e9);
}
