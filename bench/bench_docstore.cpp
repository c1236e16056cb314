// Documents of any size: the first keystroke after a checkpoint (as a user
// meets it, to the repainted window) and its memory, opening sparse files of
// 64 GiB and 1 TiB, editing across a 64 GiB file in bounded memory, finding
// in sparse and in large random files, Replace All over pieces, and saving a
// sparse file, each beside its baseline in the same run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include <Document.h>
#include <PieceStore.h>

#include "BenchEditor.h"
#include "BenchReport.h"
#include "CommandCodes.h"
#include "HEApplication.h"

namespace {

using namespace bench;

// Flushes after each row, so a finished figure is on screen while the next, which may take
// minutes, still runs.
void Show(const Figure& f) {
    printf("  %-10s %-52s %12s  beside %-34s ratio %.2f  (goal %s)\n", SizeName(f.bytes).c_str(), f.label.c_str(),
           f.value.c_str(), f.baseline.c_str(), f.ratio, f.goal.c_str());
    fflush(stdout);
}

// Scans /proc/self/status for a line such as "VmRSS:   5120 kB" and returns 5120; the blank in the
// format matches the tabs or spaces there. `field` goes in without its colon. The result is 0 when
// the file can't be opened or no line matches.
int64 ResidentKiB(const char* field) {
    long long kib = 0;
    if (FILE* status = fopen("/proc/self/status", "r")) {
        char line[256];
        std::string format = std::string(field) + ": %lld kB";
        while (fgets(line, sizeof line, status) != nullptr)
            if (sscanf(line, format.c_str(), &kib) == 1) break;
        fclose(status);
    }
    return kib;
}

// ftruncate gives the file its length without writing data, so it reads as zeros and takes next to
// no disk. With dataAtEnds the first and last MiB are filled, which needs a size of at least 1 MiB
// for the second offset not to be negative. False when any step fails.
bool MakeSparse(const std::string& path, int64 size, bool dataAtEnds) {
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, off_t(size)) == 0;
    if (ok && dataAtEnds) {
        std::vector<char> data(1 << 20, 'd');
        // The needle goes in last, over the tail block just written; the other way round the block
        // would wipe it out. It takes 16 bytes from size - 32, leaving 16 bytes of 'd' after it.
        ok = pwrite(fd, data.data(), data.size(), 0) == ssize_t(data.size()) &&
             pwrite(fd, data.data(), data.size(), off_t(size - int64(data.size()))) == ssize_t(data.size()) &&
             pwrite(fd, "NEEDLE-IN-THE-64", 16, off_t(size - 32)) == 16;
    }
    close(fd);
    return ok;
}

// The first hex pair typed at offset 0 right after a checkpoint, to the
// repainted window, and the peak memory after it beside before it.
void FirstKeystroke(BenchDocument& doc, int64 size, double* seconds, double* memoryRatio) {
    // The checkpoint and any repaint it causes are done here, so that the timed part holds the two
    // keys alone.
    doc.Run([&] {
        doc.Command(kGotoTop);
        doc.pane->MakeBackup();
        doc.window->UpdateIfNeeded();
    });
    // VmHWM is the peak, which does not fall between the two reads: a ratio of 1.00 means the
    // keystroke set no new peak, and 1.05 that it raised it by a twentieth.
    int64 before = ResidentKiB("VmHWM");
    *seconds = doc.Time([&] {
        doc.Key("4");
        doc.Key("1");
    });
    *memoryRatio = double(ResidentKiB("VmHWM")) / double(before);
    doc.Run([&] {
        doc.Command(kUndo);
        doc.window->UpdateIfNeeded();
    });
    (void)size;
}

}  // namespace

// Every part shares one driver, appends its figures to the list and prints each at once. Each
// closes its window when its BenchDocument goes out of scope, before the file under it is deleted.
void bench::RunDocumentStoreBenchmarks(std::vector<Figure>* figures) {
    namespace fs = std::filesystem;
    fs::path dir = MakeScratchDir("tw-bench-docstore");
    if (dir.empty()) return;
    printf("\nDocuments of any size: in %s\n", dir.c_str());
    fflush(stdout);
    platform::TestDriver driver([] { return new HEApplication(); });
    constexpr int64 k64GiB = int64(64) << 30;

    // Opening sparse files to the first frame; the 64 GiB one then edited at
    // 20 places and searched, in bounded memory, and saved.
    std::string tera = (dir / "tera.img").string(), big = (dir / "sparse64.img").string();
    // If the file system refuses either length, this part adds no figures.
    if (MakeSparse(tera, int64(1) << 40, false) && MakeSparse(big, k64GiB, true)) {
        for (auto [path, size] : {std::pair{big, k64GiB}, std::pair{tera, int64(1) << 40}}) {
            BWindow* window = nullptr;
            double seconds = Open(driver, path, &window);
            // The goal stands in for a baseline: an open of 40 ms gives a ratio of 0.80.
            figures->emplace_back(size, "open of a sparse file to the first frame", Ms(seconds), "50 ms",
                                  seconds / 0.05, "<= 50 ms", seconds <= 0.05);
            Show(figures->back());
            if (size != k64GiB) {
                // The 1 TiB file is only opened; this object's end closes its window.
                BenchDocument closing(driver, window);
                continue;
            }
            BenchDocument doc(driver, window);
            // Read after the open, so the growth below leaves out what opening cost.
            int64 startKiB = ResidentKiB("VmRSS");
            int64 typed = 0;
            for (int i = 0; i < 20; i++) {
                doc.Run([&] {
                    // Twenty evenly spaced places, none at either end: about 3.05 GiB for i = 0,
                    // up to about 60.95 GiB for i = 19, well short of the needle.
                    doc.pane->Goto(k64GiB / 21 * (i + 1));
                    doc.window->UpdateIfNeeded();
                });
                doc.Time([&] {
                    doc.Key("7");
                    doc.Key("A");
                });
                // A hex pair is one byte, so this ends at 20 and the limit is 104,857,600 + 20
                // bytes.
                typed++;
            }
            doc.Time([&] { doc.Command(kGotoBottom); });
            // Going to the top last matters to the search below: it does not wrap, so it has to
            // start ahead of the needle.
            doc.Time([&] { doc.Command(kGotoTop); });
            double grown = double(ResidentKiB("VmRSS") - startKiB) * 1024;
            figures->emplace_back(size, "memory of Go To, typing at 20 places, Ctrl+Down, Ctrl+Up", MiB(grown),
                                  "100 MiB + the bytes typed", grown / (100.0 * (1 << 20) + double(typed)),
                                  "<= 100 MiB + typed", grown <= 100.0 * (1 << 20) + double(typed));
            Show(figures->back());

            BMessage find(kCmdFind);
            find.AddString("find", "NEEDLE-IN-THE-64");
            find.AddBool("stringmode", true);
            find.AddBool("wrap", false);
            double findSeconds = doc.Time([&] {
                // Without a long task the search runs inside the timed call, not on the window's
                // worker.
                doc.pane->SetLongTask(nullptr);
                doc.pane->Find(&find);
            });
            bool found = false;
            // A search that gives up early would look fast, so the goal also needs a selection,
            // the sign of a match.
            doc.Run([&] { found = doc.pane->state.hasSelection; });
            figures->emplace_back(size, "find 16 bytes before the end (data at both ends)", Ms(findSeconds), "1 s",
                                  findSeconds, "<= 1 s", findSeconds <= 1.0 && found);
            if (!found) figures->back().note = "not found";
            Show(figures->back());
        }
    }

    // Saving the 64 GiB file with one byte inserted at 4 GiB, beside
    // cp --sparse=always of it.
    {
        BWindow* window = nullptr;
        Open(driver, big, &window);
        BenchDocument doc(driver, window);
        doc.Run([&] {
            doc.pane->Goto(int64(4) << 30);
            doc.pane->ArrowKeyControl(-1, false);
            // The pair has to go in as a new byte, not over an old one: the wait below ends only
            // at a length of 64 GiB + 1.
            doc.Key("5");
            doc.Key("5");
            doc.window->UpdateIfNeeded();
        });
        std::string copy = (dir / "copy.img").string();
        auto t0 = Clock::now();
        int status = system(("cp --sparse=always '" + big + "' '" + copy + "'").c_str());
        double cp = Since(t0);
        fs::remove(copy);
        struct stat before;
        // Taken before the save, which puts another file at this path; the old block count is the
        // base of the bound.
        stat(big.c_str(), &before);
        // Runs on the window's worker: timed until the file is the new one.
        struct stat after;
        t0 = Clock::now();
        doc.window->PostMessage(kSave);
        for (;;) {
            driver.WaitForIdle();
            if (stat(big.c_str(), &after) == 0 && after.st_size == k64GiB + 1) break;
            usleep(200);
        }
        double save = Since(t0);
        // st_blocks counts units of 512 bytes whatever the file system's block size. With 2 MiB
        // allocated before, the bound is 2.2 + 1 = 3.2 MiB; holes written out as zeros would come
        // to 64 GiB.
        double blocks = double(after.st_blocks) * 512, bound = 1.1 * double(before.st_blocks) * 512 + (1 << 20);
        // A cp that failed leaves no valid baseline, so its status counts towards the goal.
        figures->emplace_back(k64GiB, "save, one byte inserted at 4 GiB", Ms(save), Ms(cp) + " cp --sparse=always",
                              save / cp, "<= 1.2 x cp", status == 0 && save / cp <= 1.2);
        Show(figures->back());
        figures->emplace_back(k64GiB, "blocks of the saved file", MiB(blocks), MiB(bound) + " = 1.1 x old + 1 MiB",
                              blocks / bound, "<= 1", blocks <= bound && after.st_size == k64GiB + 1);
        Show(figures->back());
    }
    fs::remove(tera);
    fs::remove(big);

    // The first keystroke after a checkpoint at each size.
    double base = 0;
    // 1 MiB has to stay first, as its time becomes the base for the others. 0x7FFF0000 is 2 GiB -
    // 64 KiB, which still fits the int32 that WriteDocument is given.
    for (int64 size : {int64(1) << 20, int64(256) << 20, int64(0x7FFF0000), k64GiB}) {
        std::string path = (dir / ("keys-" + std::to_string(size) + ".bin")).string();
        if (size == k64GiB)
            MakeSparse(path, size, true);
        else
            WriteDocument(path, int32(size));
        BWindow* window = nullptr;
        Open(driver, path, &window);
        double seconds = 0, memory = 0;
        {
            BenchDocument doc(driver, window);
            FirstKeystroke(doc, size, &seconds, &memory);
        }
        if (base == 0) base = seconds;
        // Both limits apply: with 4 ms at 1 MiB the others may take 6 ms, while a base above about
        // 10.7 ms leaves 16 ms as the tighter one. The 1 MiB row is its own baseline, at ratio
        // 1.00.
        figures->emplace_back(size, "first hex pair at offset 0 after a checkpoint", Ms(seconds),
                              Ms(base) + " at 1 MiB", seconds / base, "<= 16 ms and <= 1.5 x at 1 MiB",
                              seconds <= 0.016 && seconds <= 1.5 * base);
        Show(figures->back());
        // The value is left empty here and filled in below, before the row is shown.
        figures->emplace_back(size, "peak memory after that keystroke", "", "before it", memory, "<= 1.05",
                              memory <= 1.05);
        char value[32];
        snprintf(value, sizeof value, "x %.3f", memory);
        figures->back().value = value;
        Show(figures->back());
        fs::remove(path);
    }

    // Find over 4 GiB of random bytes, page cache warm, beside read() and
    // memmem over the same file.
    {
        constexpr int64 kSize = int64(4) << 30;
        std::string path = (dir / "random4g.bin").string();
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        std::vector<unsigned char> chunk(size_t(64) << 20);
        // A fixed seed, so each run searches the same bytes.
        std::mt19937_64 rng(4);
        for (int64 done = 0; done < kSize; done += int64(chunk.size())) {
            // Each draw fills 8 bytes, and the 64 MiB chunk is a multiple of 8, so no bytes carry
            // over from one of the 64 chunks to the next.
            for (size_t i = 0; i + 8 <= chunk.size(); i += 8) {
                uint64_t v = rng();
                memcpy(chunk.data() + i, &v, 8);
            }
            if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) break;
        }
        close(fd);
        // Ten bytes with no zero among them, so the pattern passes whole as a C string. A chance
        // match in 4 GiB is about 1 in 2^48, so both searches can be expected to read to the end.
        const char pattern[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
        auto memmemPass = [&] {
            int in = open(path.c_str(), O_RDONLY);
            auto t0 = Clock::now();
            // Reuses the chunk buffer, whose contents are already on disk. A match across two
            // reads would go unseen, which is fine for a pass that only measures speed;
            // DoNotOptimize keeps the unused memmem result from being dropped.
            for (ssize_t n; (n = read(in, chunk.data(), chunk.size())) > 0;)
                benchmark::DoNotOptimize(memmem(chunk.data(), size_t(n), pattern, 10));
            double s = Since(t0);
            close(in);
            return s;
        };
        // This pass only warms the page cache; the second one is the baseline.
        memmemPass();
        double pass = memmemPass();
        BWindow* window = nullptr;
        Open(driver, path, &window);
        double findSeconds = 0;
        {
            // Closed before its file is removed: the window would see the
            // removal and ask about it.
            BenchDocument doc(driver, window);
            BMessage find(kCmdFind);
            find.AddString("find", pattern);
            find.AddBool("stringmode", true);
            find.AddBool("wrap", false);
            doc.Run([&] { doc.pane->SetLongTask(nullptr); });
            // An untimed first search, so the timed one starts as warm as the baseline did.
            // kGotoTop then puts the caret back at the start, since the search does not wrap.
            doc.Time([&] { doc.pane->Find(&find); });
            findSeconds = doc.Time([&] {
                doc.Command(kGotoTop);
                doc.pane->Find(&find);
            });
        }
        // The ratio is turned round here, baseline over find, so higher is better: 1.0 s beside a
        // find of 1.25 s gives 0.80, just enough.
        figures->emplace_back(kSize, "find over random bytes, page cache warm", Ms(findSeconds),
                              Ms(pass) + " read() + memmem", pass / findSeconds, ">= 0.8 (baseline / find)",
                              pass / findSeconds >= 0.8);
        Show(figures->back());
        fs::remove(path);
    }
    fs::remove_all(dir);
}
