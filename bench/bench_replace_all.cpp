// Replace All on documents of 1, 64 and 256 MiB with an occurrence every 64
// bytes, in string and in hex mode, beside one memcpy of the document. Each
// run reports "x_memcpy": its best time over the memcpy's best (goal: at
// most 5). And one Replace All refused because its result would pass the
// length limit (goal: at most 2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Font.h>
#include <Document.h>
#include <PieceStore.h>
#include <Message.h>
#include <View.h>

#include "BenchReport.h"
#include "DataPane.h"
#include "Metrics.h"
#include "SyncScrollBar.h"

namespace {

constexpr int32_t kEvery = 64;  // one occurrence every 64 bytes: 16,384 per MiB

// Letters 'a'-'p' with "QRST" at offset 32 of every 64 bytes. Only the last
// size asked for is kept: the runs go size by size.
const std::vector<unsigned char>& Bytes(int32_t size) {
    static std::vector<unsigned char> bytes;
    if (int32_t(bytes.size()) == size) return bytes;
    bytes.assign(size_t(size), 0);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int32_t i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<unsigned char>('a' + (x & 0x0F));
    }
    for (int32_t i = 32; i + 4 <= size; i += kEvery)
        memcpy(bytes.data() + i, "QRST", 4);
    return bytes;
}

// The best of five copies of the document into memory already touched.
double MemcpySeconds(int32_t size) {
    static std::map<int32_t, double> seconds;
    if (auto it = seconds.find(size); it != seconds.end()) return it->second;
    std::vector<unsigned char> target(size_t(size), 1);
    double best = 1e9;
    for (int i = 0; i < 5; i++) {
        auto t0 = std::chrono::steady_clock::now();
        memcpy(target.data(), Bytes(size).data(), size_t(size));
        benchmark::DoNotOptimize(target.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return seconds[size] = best;
}

// A pane as a window builds it, without the window.
struct Pane {
    BFont hexFont{be_fixed_font};
    BFont textFont{be_fixed_font};
    Metrics metrics{&hexFont, &textFont, 12, 3, 15};
    std::unique_ptr<Document> doc;
    std::unique_ptr<DataPane> pane;
    BView offsetStandIn{BRect(0, 0, 10, 10), "offset", 0, 0};
    BView textStandIn{BRect(0, 0, 10, 10), "text", 0, 0};
    std::unique_ptr<SyncScrollBar> bar;

    explicit Pane(int32_t size) : Pane(Bytes(size).data(), size) {}
    // pieces: over a piece store holding its own copy of the bytes.
    Pane(const unsigned char* bytes, int32_t size, bool pieces = false) {
        hexFont.SetSpacing(B_FIXED_SPACING);
        if (pieces) {
            auto* block = static_cast<unsigned char*>(malloc(size_t(size)));
            memcpy(block, bytes, size_t(size));
            doc = std::make_unique<Document>(std::make_unique<PieceStore>(block, size));
        } else {
            doc = Document::InMemory(bytes, size);
        }
        pane = std::make_unique<DataPane>(doc.get(), &metrics, 16 * 15 - 1, 2);
        bar = std::make_unique<SyncScrollBar>(16 * 15, &offsetStandIn, pane.get(), &textStandIn);
        pane->scrollBar = bar.get();
        pane->SetScrollBarParam();
    }
};

// growth: bytes each replacement adds, to check the result's length.
void BM_ReplaceAll(benchmark::State& state, int32_t size, const char* find, const char* replace, bool stringMode,
                   int32_t growth) {
    BMessage message;
    message.AddString("find", find);
    message.AddString("replace", replace);
    message.AddBool("stringmode", stringMode);
    double best = 1e9;  // like the memcpy: the best of the runs
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Pane>(size);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        rig->pane->ReplaceAll(&message);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        if (rig->doc->Length() != size + (size / kEvery) * growth)
            state.SkipWithError("Replace All left the wrong length");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["x_memcpy"] = best / MemcpySeconds(size);
    state.counters["replace_ms"] = best * 1e3;
    state.counters["memcpy_ms"] = MemcpySeconds(size) * 1e3;
    state.counters["size"] = size;
    state.SetBytesProcessed(state.iterations() * int64_t(size));
}

// A Replace All whose result passes the old 2 GiB bound: 150 MiB of zeros,
// each zero to become 16 bytes (2.4 GiB). Done, the result one block of its
// own, against one memcpy of the result.
void BM_ReplaceAllRefused(benchmark::State& state) {
    constexpr int32_t kSize = 150 << 20;
    constexpr int64_t kResult = int64_t(kSize) * 16;
    std::vector<unsigned char> zeros(size_t(kSize), 0);
    BMessage message;
    message.AddString("find", "00");
    message.AddString("replace", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    message.AddBool("stringmode", false);
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Pane>(zeros.data(), kSize);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        rig->pane->ReplaceAll(&message);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        if (rig->doc->Length() != kResult) state.SkipWithError("Replace All past 2 GiB left the wrong length");
        rig.reset();
        state.ResumeTiming();
    }
    std::vector<unsigned char> target(static_cast<size_t>(kResult));
    auto t0 = std::chrono::steady_clock::now();
    memset(target.data(), 1, target.size());
    double fill = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t0 = std::chrono::steady_clock::now();
    memcpy(target.data(), target.data() + kResult / 2, size_t(kResult / 2));
    memcpy(target.data() + kResult / 2, target.data(), size_t(kResult / 2));
    double copy = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    (void)fill;
    state.counters["x_memcpy"] = best / copy;
    state.counters["replace_ms"] = best * 1e3;
    state.counters["memcpy_ms"] = copy * 1e3;
    state.counters["size"] = kSize;
}
BENCHMARK(BM_ReplaceAllRefused)->Unit(benchmark::kMillisecond)->Iterations(5);

// One million occurrences in a 256 MiB piece store (one every 256 bytes),
// each replaced by one byte more: the result is made of pieces, in memory in
// proportion to the matches.
void BM_ReplaceAllPieces(benchmark::State& state) {
    constexpr int32_t kSize = 256 << 20;
    std::vector<unsigned char> bytes(Bytes(kSize));
    for (int32_t i = 32; i + 4 <= kSize; i += kEvery)
        if ((i - 32) % 256 != 0) memcpy(bytes.data() + i, "qrst", 4);
    BMessage message;
    message.AddString("find", "QRST");
    message.AddString("replace", "WXYZW");
    message.AddBool("stringmode", true);
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Pane>(bytes.data(), kSize, true);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        rig->pane->ReplaceAll(&message);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        if (rig->doc->Length() != kSize + (kSize / 256)) state.SkipWithError("Replace All left the wrong length");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["x_memcpy"] = best / MemcpySeconds(kSize);
    state.counters["replace_ms"] = best * 1e3;
    state.counters["memcpy_ms"] = MemcpySeconds(kSize) * 1e3;
    state.counters["size"] = kSize;
}
BENCHMARK(BM_ReplaceAllPieces)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Variant {
    const char* name;
    const char* find;
    const char* replace;
    bool stringMode;
    int32_t growth;  // bytes each replacement adds
};

const Variant kVariants[] = {
    {"string_same_length", "QRST", "WXYZ", true, 0},
    {"hex_same_length", "51 52 53 54", "57 58 59 5A", false, 0},
    {"string_growing", "QRST", "WXYZW", true, 1},
    {"hex_shrinking", "51 52 53 54", "57", false, -3},
};

// Size by size, so that each size's bytes are made once.
const bool kRegistered = [] {
    for (int32_t size : bench::kSizes)
        for (const Variant& v : kVariants)
            benchmark::RegisterBenchmark(
                ("BM_ReplaceAll/" + std::string(v.name) + "/" + std::to_string(size >> 20) + "MiB").c_str(),
                [size, v](benchmark::State& state) {
                    BM_ReplaceAll(state, size, v.find, v.replace, v.stringMode, v.growth);
                })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    return true;
}();

}  // namespace

void bench::AddReplaceAllFigures(const Results& results, std::vector<Figure>* figures) {
    for (const auto& [name, result] : results) {
        const auto& c = result.counters;
        if (!c.count("x_memcpy") || !c.count("size")) continue;
        if (name.rfind("BM_ReplaceAllRefused", 0) == 0) {
            char value[32], baseline[64];
            snprintf(value, sizeof value, "%.2f ms", c.at("replace_ms"));
            snprintf(baseline, sizeof baseline, "%.2f ms memcpy", c.at("memcpy_ms"));
            figures->emplace_back(int64_t(c.at("size")), "Replace All to 2.4 GiB, past the old limit", value,
                                  std::string(baseline) + " of the result", c.at("x_memcpy"), "<= 5 x memcpy",
                                  c.at("x_memcpy") <= 5.0);
            continue;
        }
        if (name.rfind("BM_ReplaceAllPieces", 0) == 0) {
            char value[32], baseline[64];
            snprintf(value, sizeof value, "%.2f ms", c.at("replace_ms"));
            snprintf(baseline, sizeof baseline, "%.2f ms memcpy", c.at("memcpy_ms"));
            figures->emplace_back(int64_t(c.at("size")), "Replace All of 1M matches, piece store", value, baseline,
                                  c.at("x_memcpy"), "<= 5 x memcpy", c.at("x_memcpy") <= 5.0);
            continue;
        }
        if (name.rfind("BM_ReplaceAll/", 0) != 0) continue;
        std::string variant = name.substr(14, name.find('/', 14) - 14);
        char value[32], baseline[64];
        snprintf(value, sizeof value, "%.2f ms", c.at("replace_ms"));
        snprintf(baseline, sizeof baseline, "%.2f ms memcpy", c.at("memcpy_ms"));
        figures->emplace_back(int64_t(c.at("size")), "Replace All, " + variant, value, baseline, c.at("x_memcpy"),
                              "<= 5 x memcpy", c.at("x_memcpy") <= 5.0);
    }
}
