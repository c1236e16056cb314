// The whole editor on the headless display, with documents of 1, 64 and
// 256 MiB of random bytes written to a temporary file: opening (each in a
// fresh process, which also gives its peak memory), a full repaint, a scroll
// by one page, typing a byte at the start and at the end, and a find through
// the pane. Each figure stands beside the C library call that bounds it or,
// where the work should not depend on the document's size, beside the same
// figure on the 1 MiB document.
//
// Everything timed in a window runs on that window's thread, inside one
// message to a handler added to it, and ends with the update pass that
// presents the frame; the driver's idle detection is outside the timing.
// Opening is the exception: it is timed from posting the refs message to the
// application until the editor is idle with the new window shown.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Application.h>
#include <Entry.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <TestDriver.h>
#include <View.h>
#include <Window.h>

#include "BenchReport.h"
#include "CommandCodes.h"
#include "DataPane.h"
#include "HEApplication.h"
#include "Document.h"

#include "BenchEditor.h"

namespace {

using namespace bench;

// Edits and finds end by repainting the window from the changed line down,
// a cost that does not depend on the document; at small sizes it outweighs
// the work the goal compares. The note gives the ratio without it.
std::string LessRepaint(double ratio) {
    if (ratio <= 0) return "";
    char note[96];
    snprintf(note, sizeof note, "less one repaint: %.2f", ratio);
    return note;
}

struct SizeRun {
    int32 size;
    double repaint = 0, scroll = 0, typeAtEnd = 0;
};

void MeasureInWindow(platform::TestDriver& driver, const std::string& path, int32 size, const SizeRun* first,
                     SizeRun* run, std::vector<bench::Figure>* figures) {
    const int reps = size >= (64 << 20) ? 7 : 31;
    BWindow* window = nullptr;
    Open(driver, path, &window);
    BenchDocument doc(driver, window);
    BView* columns[] = {window->FindView("offsetpane"), window->FindView("datapane"), window->FindView("textpane")};

    auto add = [&](const std::string& label, double value, const std::string& baselineText, double ratio,
                   const std::string& goal,
                   bool met) { figures->emplace_back(size, label, Ms(value), baselineText, ratio, goal, met); };
    // Figures that must not depend on the document's size: beside the 1 MiB one.
    auto addConstant = [&](const std::string& label, double value, double atFirst, double limit) {
        double ratio = value / atFirst;
        bool met = ratio <= 1.2 && (limit <= 0 || value < limit);
        std::string goal = limit > 0 ? "< 2 ms, <= 1.2 x at 1 MiB" : "<= 1.2 x at 1 MiB";
        add(label, value, Ms(atFirst) + " at 1 MiB", ratio, goal, met);
    };

    // A full repaint of the three columns, 16 lines each, in the middle.
    std::vector<double> samples;
    double smallStep = 0, page = 0;
    doc.Run([&] {
        doc.bar->GetSteps(&smallStep, &page);
        double minimum = 0, maximum = 0;
        doc.bar->GetRange(&minimum, &maximum);
        doc.bar->SetValue(std::floor(maximum / 2 / smallStep) * smallStep);
        window->UpdateIfNeeded();
    });
    for (int i = 0; i < 61; i++)
        samples.push_back(doc.Time([&] {
            for (BView* view : columns)
                view->Invalidate();
        }));
    run->repaint = Typical(samples);
    addConstant("full repaint, 3 columns x 16 lines", run->repaint, first ? first->repaint : run->repaint, 2e-3);

    samples.clear();
    for (int i = 0; i < 61; i++)
        samples.push_back(doc.Time([&] { doc.bar->SetValue(doc.bar->Value() + page); }));
    run->scroll = Typical(samples);
    addConstant("scroll by one page", run->scroll, first ? first->scroll : run->scroll, 2e-3);

    // Typing a byte (two digits) at offset 0 beside one memmove of the whole
    // document by one byte; a Backspace, not timed, takes the byte away.
    std::vector<unsigned char> moved(size_t(size) + 1, 1);
    samples.clear();
    for (int i = 0; i < reps; i++) {
        auto t0 = Clock::now();
        memmove(moved.data() + 1, moved.data(), size_t(size));
        samples.push_back(Since(t0));
    }
    double memmoveAll = Typical(samples);
    moved = {};
    samples.clear();
    doc.Run([&] { doc.Command(kGotoTop); });
    for (int i = 0; i < reps; i++) {
        samples.push_back(doc.Time([&] {
            doc.Key("4");
            doc.Key("2");
        }));
        doc.Run([&] {
            doc.Key("\x08");
            window->UpdateIfNeeded();
        });
    }
    double typeAtStart = Typical(samples);
    add("typing a byte at offset 0", typeAtStart, Ms(memmoveAll) + " memmove", typeAtStart / memmoveAll,
        "<= 4 x memmove", typeAtStart / memmoveAll <= 4);
    if (typeAtStart > run->repaint) figures->back().note = LessRepaint((typeAtStart - run->repaint) / memmoveAll);

    // At the end no byte follows, so nothing should depend on the size.
    samples.clear();
    doc.Run([&] { doc.Command(kGotoBottom); });
    for (int i = 0; i < 61; i++) {
        samples.push_back(doc.Time([&] {
            doc.Key("4");
            doc.Key("2");
        }));
        doc.Run([&] {
            doc.Key("\x08");
            window->UpdateIfNeeded();
        });
    }
    run->typeAtEnd = Typical(samples);
    addConstant("typing a byte at the end", run->typeAtEnd, first ? first->typeAtEnd : run->typeAtEnd, 0);

    // Find from the start for the pattern near the end, beside memchr for
    // its first byte over the same bytes.
    BMessage find(kCmdFind);
    find.AddString("find", kPattern);
    find.AddString("replace", "");
    find.AddBool("stringmode", true);
    find.AddBool("wrap", false);
    std::vector<double> memchrSamples;
    samples.clear();
    for (int i = 0; i < reps; i++) {
        doc.Run([&] {
            doc.Command(kGotoTop);
            int64 length = 0;
            const unsigned char* bytes = doc.pane->document->Contiguous(&length);
            auto t0 = Clock::now();
            const void* hit = memchr(bytes, kRareByte, size_t(length));
            memchrSamples.push_back(Since(t0));
            if (hit == nullptr) {
                fprintf(stderr, "the pattern is missing\n");
                std::exit(1);
            }
        });
        samples.push_back(doc.Time([&] { doc.pane->Find(&find); }));
        bool found = false;
        doc.Run([&] {
            found = doc.pane->state.hasSelection &&
                    doc.pane->state.selectionStart == doc.pane->document->Length() - kPatternFromEnd;
        });
        if (!found) {
            fprintf(stderr, "the find did not select the pattern\n");
            std::exit(1);
        }
    }
    double findSeconds = Typical(samples), memchrSeconds = Typical(memchrSamples);
    add("find, rare first byte near the end", findSeconds, Ms(memchrSeconds) + " memchr", memchrSeconds / findSeconds,
        ">= 0.5 (memchr / find)", memchrSeconds / findSeconds >= 0.5);
    if (findSeconds > run->repaint) figures->back().note = LessRepaint(memchrSeconds / (findSeconds - run->repaint));
}

}  // namespace

int bench::OpenChildMain(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string path = argv[0];
    int reps = std::max(1, atoi(argv[1]));
    bool scroll = argc >= 3 && strcmp(argv[2], "scroll") == 0;
    platform::TestDriver driver([] { return new HEApplication(); });
    int64 peak = 0, scrolled = 0;
    std::vector<double> samples;
    for (int i = 0; i < reps; i++) {
        BWindow* window = nullptr;
        samples.push_back(Open(driver, path, &window));
        if (i == 0) peak = PeakResidentKiB();
        if (i == 0 && scroll) {
            // Top to bottom in 200 jumps, each shown: every page drawn
            // reads the document, and nothing may be kept per page.
            BenchDocument doc(driver, window);
            for (int k = 0; k <= 200; k++)
                doc.Run([&] {
                    double minimum = 0, maximum = 0;
                    doc.bar->GetRange(&minimum, &maximum);
                    doc.bar->SetValue(std::floor(maximum * k / 200));
                    window->UpdateIfNeeded();
                });
            scrolled = PeakResidentKiB();
            continue;  // the document closed the window
        }
        driver.Close(window);
    }
    printf("open-result %lld %.9f %lld\n", static_cast<long long>(peak), Typical(samples),
           static_cast<long long>(scrolled));
    fflush(stdout);
    return 0;
}

void bench::RunEditorBenchmarks(std::vector<Figure>* figures) {
    namespace fs = std::filesystem;
    fs::path dir = MakeScratchDir("tw-bench");
    if (dir.empty()) return;
    printf("\nThe editor: documents in %s\n", dir.c_str());
    fflush(stdout);

    // The fixed amount: a process that opens a document too small to count
    // but long enough to fill the window, so that the drawing's own caches
    // (fonts, glyphs) are in it. An empty document is shown for comparison.
    std::string empty = (dir / "empty.bin").string();
    std::string small = (dir / "small.bin").string();
    WriteDocument(empty, 0);
    WriteDocument(small, kSmall);
    int64 emptyKiB = 0, fixedKiB = 0;
    double emptySeconds = 0, smallSeconds = 0;
    if (!RunOpenChild(empty, 3, &emptyKiB, &emptySeconds) || !RunOpenChild(small, 3, &fixedKiB, &smallSeconds)) return;
    printf("  an empty document: opened in %s, peak resident %s\n", Ms(emptySeconds).c_str(),
           MiB(double(emptyKiB) * 1024).c_str());
    printf("  a %d KiB document (the fixed amount): opened in %s, peak resident %s\n", kSmall >> 10,
           Ms(smallSeconds).c_str(), MiB(double(fixedKiB) * 1024).c_str());

    std::vector<SizeRun> runs;
    {
        platform::TestDriver driver([] { return new HEApplication(); });
        for (int32 size : kSizes) {
            std::string path = (dir / ("random-" + std::to_string(size >> 20) + "MiB.bin")).string();
            printf("  %s ...\n", SizeName(size).c_str());
            fflush(stdout);
            WriteDocument(path, size);

            const int reps = size >= (64 << 20) ? 5 : 21;
            std::vector<double> reads;
            for (int i = 0; i < reps; i++)
                reads.push_back(ReadSeconds(path, size));
            double readSeconds = Typical(reads);
            int64 peakKiB = 0;
            double openSeconds = 0;
            if (RunOpenChild(path, reps, &peakKiB, &openSeconds)) {
                double ratio = openSeconds / readSeconds;
                bool judged = size == kSizes[2];
                figures->emplace_back(size, "opening: refs to first frame", Ms(openSeconds), Ms(readSeconds) + " read",
                                      ratio, judged ? "<= 3 x read" : "(goal at 256 MiB)", ratio <= 3, judged);
                double peak = double(peakKiB) * 1024, fixed = double(fixedKiB) * 1024 - 2 * kSmall;
                double limit = 2.2 * size + fixed;
                figures->emplace_back(size, "peak memory while opening", MiB(peak),
                                      MiB(limit) + " = 2.2 x file + fixed", (peak - fixed) / size,
                                      "<= 2.2 (peak - fixed) / file", peak <= limit);
            }

            SizeRun run{size};
            MeasureInWindow(driver, path, size, runs.empty() ? nullptr : &runs.front(), &run, figures);
            runs.push_back(run);
            fs::remove(path);
        }
    }
    fs::remove_all(dir);
}
