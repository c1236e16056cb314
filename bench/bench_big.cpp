// The editor on documents up to the size limit (2 GiB - 64 KiB): selection
// changes beside the same change on 1 MiB (their cost must depend on what
// is visible, not on what is selected), copy and paste beside one memcpy of
// the hex text, and opening beside a raw read() of the file, with the peak
// memory of opening and of scrolling through the whole document beside the
// file's size.
#include <sys/mman.h>

#include <cmath>
#include <filesystem>

#include "BenchEditor.h"
#include "BenchReport.h"
#include "CommandCodes.h"
#include "HEApplication.h"
#include "Document.h"

namespace {

using namespace bench;

constexpr int32 kSmallSize = 1 << 20;
constexpr int32 kLimit = 0x7FFF0000;
constexpr int32 kCopySize = 100 << 20;
constexpr int64 kPasteText = 100'000'000;

// One memcpy of `size` bytes into a buffer of its own, its pages touched
// for the first time by the copy, as the clipboard's buffer is.
double MemcpySeconds(const std::vector<char>& source, size_t size) {
    std::vector<double> samples;
    for (int i = 0; i < 5; i++) {
        auto t0 = Clock::now();
        void* to = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        memcpy(to, source.data(), size);
        samples.push_back(Since(t0));
        munmap(to, size);
    }
    return Typical(samples);
}

// Each figure as soon as it is known: the whole run takes minutes.
void Show(const Figure& f) {
    printf("  %-10s %-40s %12s  beside %-30s ratio %.2f  (goal %s)\n", SizeName(f.bytes).c_str(), f.label.c_str(),
           f.value.c_str(), f.baseline.c_str(), f.ratio, f.goal.c_str());
    fflush(stdout);
}

struct SelectionTimes {
    double selectAll = 0, shiftLeft = 0, dragStep = 0;
};

// Select All and then one Shift+Left from the top of the document, and a
// drag step (the selection from 0 grows or shrinks by a line at a point in
// view) with `dragAt` bytes selected.
SelectionTimes MeasureSelection(platform::TestDriver& driver, const std::string& path, int32 dragAt) {
    BWindow* window = nullptr;
    Open(driver, path, &window);
    BenchDocument doc(driver, window);
    SelectionTimes times;
    std::vector<double> all, left, drag;
    for (int i = 0; i < 15; i++) {
        doc.Run([&] {
            doc.Command(kGotoTop);
            window->UpdateIfNeeded();
        });
        all.push_back(doc.Time([&] { doc.pane->SelectAll(); }));
        left.push_back(doc.Time([&] { doc.pane->ArrowKeyControl(-1, true); }));
    }
    doc.Run([&] {
        doc.Command(kGotoTop);
        int32 lh = doc.pane->metrics->lineHeight;
        double visible = doc.pane->Bounds().Height();
        doc.bar->SetValue(std::max(0.0, double(int64(dragAt / 16) * lh) - visible / 2));
        doc.pane->Select(0, dragAt);
        window->UpdateIfNeeded();
    });
    for (int i = 0; i < 31; i++)
        drag.push_back(doc.Time([&] { doc.pane->Select(0, dragAt + (i % 2 == 0 ? 16 : 0)); }));
    times.selectAll = Typical(all);
    times.shiftLeft = Typical(left);
    times.dragStep = Typical(drag);
    return times;
}

// Copy of the first kCopySize bytes and paste of kPasteText characters of
// hex text at the end, each beside one memcpy of its text's size.
void MeasureClipboard(platform::TestDriver& driver, const std::string& path, std::vector<Figure>* figures) {
    BWindow* window = nullptr;
    Open(driver, path, &window);
    BenchDocument doc(driver, window);
    int64 textSize = 0;
    doc.Run([&] {
        // The copy itself, as the window's thread does it (without the
        // worker that long work runs on, whose figures bench_long_work has).
        doc.pane->SetLongTask(nullptr);
        doc.pane->Select(0, kCopySize);
        textSize = doc.pane->document->HexStringSize(0, kCopySize);
        window->UpdateIfNeeded();
    });
    std::vector<char> source(size_t(std::max(textSize, kPasteText)), '5');
    std::vector<double> samples;
    for (int i = 0; i < 5; i++)
        samples.push_back(doc.Time([&] { doc.Command(B_COPY); }));
    double copy = Typical(samples), memcpyCopy = MemcpySeconds(source, size_t(textSize));
    bool copied = false;
    doc.Run([&] { copied = driver.ClipboardText().size() == size_t(textSize); });
    figures->emplace_back(kCopySize, "copy, hex text into the clipboard", Ms(copy),
                          Ms(memcpyCopy) + " memcpy of the text", copy / memcpyCopy, "<= 3 x memcpy",
                          copy / memcpyCopy <= 3 && copied);
    if (!copied) figures->back().note = "the clipboard did not get the text";
    Show(figures->back());

    // "0123 4567 89AB CDEF " and so on: 4 digits and a space, 2 bytes each.
    std::string text(size_t(kPasteText), ' ');
    for (int64 i = 0; i < kPasteText; i++)
        text[size_t(i)] = i % 5 == 4 ? ' ' : "0123456789ABCDEF"[(i - i / 5) % 16];
    driver.SetClipboardText(text);
    text = std::string();
    samples.clear();
    int32 pasted = 0;
    int64 length = 0;
    for (int i = 0; i < 5; i++) {
        doc.Run([&] {
            doc.Command(kGotoBottom);
            length = doc.pane->document->Length();
            window->UpdateIfNeeded();
        });
        samples.push_back(doc.Time([&] { doc.Command(B_PASTE); }));
        doc.Run([&] {
            pasted = int32(doc.pane->document->Length() - length);
            doc.Command(kUndo);
            window->UpdateIfNeeded();
        });
    }
    double paste = Typical(samples), memcpyPaste = MemcpySeconds(source, size_t(kPasteText));
    bool whole = pasted == int32(kPasteText / 5 * 2);
    figures->emplace_back(kPasteText, "paste of 100 MB of hex text", Ms(paste), Ms(memcpyPaste) + " memcpy of the text",
                          paste / memcpyPaste, "<= 3 x memcpy", paste / memcpyPaste <= 3 && whole);
    if (!whole) figures->back().note = "pasted " + std::to_string(pasted) + " bytes";
    Show(figures->back());
    driver.SetClipboardText("");
}

}  // namespace

void bench::RunBigDocumentBenchmarks(std::vector<Figure>* figures) {
    namespace fs = std::filesystem;
    fs::path dir = MakeScratchDir("tw-bench-big");
    if (dir.empty()) return;
    printf("\nDocuments up to the size limit: in %s\n", dir.c_str());
    fflush(stdout);
    auto file = [&](int32 size) {
        std::string path = (dir / ("random-" + std::to_string(size) + ".bin")).string();
        WriteDocument(path, size);
        return path;
    };

    // Opening the limit-size file in a fresh process, beside read(); its
    // peak memory beside the file plus the fixed amount of a small document.
    std::string small = file(kSmall);
    std::string limit = file(kLimit);
    int64 fixedKiB = 0, peakKiB = 0, scrolledKiB = 0;
    double smallSeconds = 0, openSeconds = 0;
    std::vector<double> reads;
    for (int i = 0; i < 3; i++)
        reads.push_back(ReadSeconds(limit, kLimit));
    double readSeconds = Typical(reads);
    if (RunOpenChild(small, 1, &fixedKiB, &smallSeconds) &&
        RunOpenChild(limit, 3, &peakKiB, &openSeconds, &scrolledKiB)) {
        figures->emplace_back(kLimit, "opening: refs to first frame", Ms(openSeconds), Ms(readSeconds) + " read()",
                              openSeconds / readSeconds, "<= 1.5 x read()", openSeconds / readSeconds <= 1.5);
        Show(figures->back());
        double fixed = double(fixedKiB) * 1024 - kSmall;
        for (auto [label, kib] : {std::pair{"peak memory while opening", peakKiB},
                                  std::pair{"peak memory after scrolling through", scrolledKiB}}) {
            double peak = double(kib) * 1024, bound = 1.1 * kLimit + fixed;
            figures->emplace_back(kLimit, label, MiB(peak), MiB(bound) + " = 1.1 x file + fixed",
                                  (peak - fixed) / kLimit, "<= 1.1 (peak - fixed) / file", peak <= bound);
            Show(figures->back());
        }
    }

    platform::TestDriver driver([] { return new HEApplication(); });
    // Selection changes: the same drag step everywhere, a line past 200 MiB
    // (or the middle of the 1 MiB document).
    std::string smallDoc = file(kSmallSize);
    SelectionTimes base = MeasureSelection(driver, smallDoc, kSmallSize / 2);
    for (int32 size : {256 << 20, kLimit}) {
        std::string path = size == kLimit ? limit : file(size);
        SelectionTimes at = MeasureSelection(driver, path, 200 << 20);
        auto add = [&](const char* label, double value, double baseline) {
            figures->emplace_back(size, label, Ms(value), Ms(baseline) + " at 1 MiB", value / baseline,
                                  "<= 1.2 x at 1 MiB, < 16 ms", value / baseline <= 1.2 && value < 16e-3);
            Show(figures->back());
        };
        add("Select All", at.selectAll, base.selectAll);
        add("one Shift+Left after Select All", at.shiftLeft, base.shiftLeft);
        if (size != kLimit)
            fs::remove(path);
        else
            add("a drag step with 200 MiB selected", at.dragStep, base.dragStep);
    }
    fs::remove(limit);

    std::string copyDoc = file(kCopySize);
    MeasureClipboard(driver, copyDoc, figures);
    fs::remove_all(dir);
}
