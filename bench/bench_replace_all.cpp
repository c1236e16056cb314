// Replace All on a 64 MiB document with one million occurrences, in string
// and in hex mode, beside one memcpy of the document. Each run reports
// "x_memcpy": its time over the memcpy's (goal: at most 5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <Font.h>
#include <HEData.h>
#include <Message.h>
#include <View.h>

#include "DataPane.h"
#include "Metrics.h"
#include "SyncScrollBar.h"

namespace {

constexpr int32_t kSize = 64 << 20;
constexpr int32_t kEvery = 64;  // one occurrence every 64 bytes: 1,048,576 in all

// Letters 'a'-'p' with "QRST" at offset 32 of every 64 bytes.
const std::vector<unsigned char>& Bytes()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(kSize);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (int32_t i = 0; i < kSize; i++) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b[i] = static_cast<unsigned char>('a' + (x & 0x0F));
        }
        for (int32_t i = 32; i + 4 <= kSize; i += kEvery)
            memcpy(b.data() + i, "QRST", 4);
        return b;
    }();
    return bytes;
}

double MemcpySeconds()
{
    static const double seconds = [] {
        std::vector<unsigned char> target(kSize, 1);
        double best = 1e9;
        for (int i = 0; i < 5; i++) {
            auto t0 = std::chrono::steady_clock::now();
            memcpy(target.data(), Bytes().data(), kSize);
            benchmark::DoNotOptimize(target.data());
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    }();
    return seconds;
}

// A pane as a window builds it, without the window.
struct Pane {
    BFont hexFont{be_fixed_font};
    BFont textFont{be_fixed_font};
    Metrics metrics{&hexFont, &textFont, 12, 3, 15};
    std::unique_ptr<HEData> doc;
    std::unique_ptr<DataPane> pane;
    BView offsetStandIn{BRect(0, 0, 10, 10), "offset", 0, 0};
    BView textStandIn{BRect(0, 0, 10, 10), "text", 0, 0};
    std::unique_ptr<SyncScrollBar> bar;

    Pane()
    {
        hexFont.SetSpacing(B_FIXED_SPACING);
        doc = std::make_unique<HEData>(Bytes().data(), kSize);
        pane = std::make_unique<DataPane>(doc.get(), &metrics, 16 * 15 - 1, 2);
        bar = std::make_unique<SyncScrollBar>(16 * 15, &offsetStandIn, pane.get(), &textStandIn);
        pane->scrollBar = bar.get();
        pane->SetScrollBarParam();
    }
};

// growth: bytes each replacement adds, to check the result's length.
void BM_ReplaceAll(benchmark::State& state, const char* find, const char* replace, bool stringMode,
                   int32_t growth)
{
    BMessage message;
    message.AddString("find", find);
    message.AddString("replace", replace);
    message.AddBool("stringmode", stringMode);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Pane>();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        rig->pane->ReplaceAll(&message);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        if (rig->doc->length != kSize + (kSize / kEvery) * growth)
            state.SkipWithError("Replace All left the wrong length");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / MemcpySeconds();
    state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}

}  // namespace

BENCHMARK_CAPTURE(BM_ReplaceAll, string_same_length, "QRST", "WXYZ", true, 0)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ReplaceAll, hex_same_length, "51 52 53 54", "57 58 59 5A", false, 0)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ReplaceAll, string_growing, "QRST", "WXYZW", true, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ReplaceAll, hex_shrinking, "51 52 53 54", "57", false, -3)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
