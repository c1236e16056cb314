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
#include "HEData.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The lower quartile of the samples: the figures are deterministic work, so
// the slower samples mostly measure other processes on the machine.
double Typical(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 4];
}

// The pattern the find looks for: its first byte occurs nowhere else.
constexpr unsigned char kRareByte = 0xF7;
const char kPattern[] = "\xF7QRS";
constexpr int32 kPatternFromEnd = 64;
// The document whose peak memory is taken as the fixed amount: 256 lines.
constexpr int32 kSmall = 4 << 10;

// Random bytes except kRareByte, with the pattern kPatternFromEnd bytes
// before the end.
void WriteDocument(const std::string& path, int32 size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror(path.c_str());
        std::exit(1);
    }
    std::vector<unsigned char> chunk(1 << 20);
    uint64_t x = 0x2545F4914F6CDD1Dull + uint64_t(size);
    for (int32 done = 0; done < size;) {
        int32 n = std::min<int32>(int32(chunk.size()), size - done);
        for (int32 i = 0; i < n; i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            for (int k = 0; k < 8 && i + k < n; k++) {
                unsigned char b = static_cast<unsigned char>(x >> (8 * k));
                chunk[i + k] = b == kRareByte ? 0 : b;
            }
        }
        if (done + n == size && size >= kPatternFromEnd)
            memcpy(chunk.data() + n - kPatternFromEnd, kPattern, 4);
        if (write(fd, chunk.data(), size_t(n)) != n) {
            perror(path.c_str());
            std::exit(1);
        }
        done += n;
    }
    close(fd);
}

// Reading the file whole into a new buffer, as any program holding a file in
// memory must: the buffer's pages are touched for the first time by the read.
double ReadSeconds(const std::string& path, int32 size)
{
    auto t0 = Clock::now();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size_t(size) + 1]);
    ssize_t got = read(fd, buffer.get(), size_t(size));
    close(fd);
    double seconds = Since(t0);
    if (got != size) {
        fprintf(stderr, "short read of %s\n", path.c_str());
        std::exit(1);
    }
    return seconds;
}

int64 PeakResidentKiB()
{
    int64 kib = 0;
    if (FILE* status = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, status) != nullptr)
            if (sscanf(line, "VmHWM: %lld kB", reinterpret_cast<long long*>(&kib)) == 1)
                break;
        fclose(status);
    }
    return kib;
}

std::string LeafOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Posts the refs message for path and waits until its window is shown and
// the editor is idle; returns the seconds that took and the window.
double Open(platform::TestDriver& driver, const std::string& path, BWindow** window)
{
    entry_ref ref;
    if (get_ref_for_path(path.c_str(), &ref) != B_OK) {
        fprintf(stderr, "no ref for %s\n", path.c_str());
        std::exit(1);
    }
    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &ref);
    auto t0 = Clock::now();
    be_app->PostMessage(&refs);
    driver.WaitForIdle();
    double seconds = Since(t0);
    *window = driver.FindWindow(LeafOf(path));
    if (*window == nullptr) {
        fprintf(stderr, "no window for %s\n", path.c_str());
        std::exit(1);
    }
    return seconds;
}

// Runs jobs on a window's thread: a handler of the window that calls the
// function a message points to.
class Probe : public BHandler {
public:
    static constexpr uint32 kRun = 'bnch';

    Probe() : BHandler("bench probe") {}

    void MessageReceived(BMessage* message) override
    {
        if (message->what != kRun) {
            BHandler::MessageReceived(message);
            return;
        }
        void* job = nullptr;
        message->FindPointer("job", &job);
        auto* task = static_cast<std::packaged_task<void()>*>(job);
        (*task)();
    }
};

// One open document window with the probe attached.
class Document {
public:
    Document(platform::TestDriver& driver, BWindow* window) : driver(driver), window(window)
    {
        driver.WithLocked(window, [&] { window->AddHandler(&probe); });
        pane = dynamic_cast<DataPane*>(window->FindView("datapane"));
        bar = dynamic_cast<BScrollBar*>(window->FindView("syncbar"));
        if (pane == nullptr || bar == nullptr) {
            fprintf(stderr, "the window lacks its panes\n");
            std::exit(1);
        }
    }

    // The changes the benchmark made are dropped, so the window closes
    // without asking.
    ~Document()
    {
        Run([&] { pane->modified = false; });
        driver.WithLocked(window, [&] { window->RemoveHandler(&probe); });
        driver.Close(window);
    }

    // Runs f on the window's thread and waits for it, then for the editor to
    // settle (a find also tells the application and the Find panel).
    void Run(const std::function<void()>& f)
    {
        std::packaged_task<void()> task(f);
        std::future<void> done = task.get_future();
        BMessage message(Probe::kRun);
        message.AddPointer("job", &task);
        window->PostMessage(&message, &probe);
        done.get();
        driver.WaitForIdle();
    }

    // Seconds of f followed by the update pass, on the window's thread.
    double Time(const std::function<void()>& f)
    {
        double seconds = 0;
        Run([&] {
            auto t0 = Clock::now();
            f();
            window->UpdateIfNeeded();
            seconds = Since(t0);
        });
        return seconds;
    }

    void Command(uint32 code)
    {
        BMessage message(code);
        pane->MessageReceived(&message);
        window->UpdateIfNeeded();
    }

    // A key as the window routes it to the focus view.
    void Key(const char* bytes)
    {
        BMessage message(B_KEY_DOWN);
        message.AddString("bytes", bytes);
        message.AddInt32("key", 0);
        message.AddInt32("modifiers", 0);
        message.AddInt64("when", system_time());
        window->DispatchMessage(&message, window);
    }

    platform::TestDriver& driver;
    BWindow* window;
    Probe probe;
    DataPane* pane = nullptr;
    BScrollBar* bar = nullptr;
};

std::string Ms(double seconds)
{
    char text[32];
    snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

std::string MiB(double bytes)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f MiB", bytes / double(1 << 20));
    return text;
}

// Runs this program again as "--open-child path reps" and reads its answer.
bool RunOpenChild(const std::string& path, int reps, int64* peakKiB, double* seconds)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    std::string repsText = std::to_string(reps);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl("/proc/self/exe", "tw_bench", "--open-child", path.c_str(), repsText.c_str(), nullptr);
        _exit(127);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    size_t at = output.rfind("open-result ");
    long long kib = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos ||
        sscanf(output.c_str() + at, "open-result %lld %lf", &kib, seconds) != 2) {
        fprintf(stderr, "the opening child for %s failed:\n%s\n", path.c_str(), output.c_str());
        return false;
    }
    *peakKiB = kib;
    return true;
}

// Edits and finds end by repainting the window from the changed line down,
// a cost that does not depend on the document; at small sizes it outweighs
// the work the goal compares. The note gives the ratio without it.
std::string LessRepaint(double ratio)
{
    if (ratio <= 0)
        return "";
    char note[96];
    snprintf(note, sizeof note, "less one repaint: %.2f", ratio);
    return note;
}

struct SizeRun {
    int32 size;
    double repaint = 0, scroll = 0, typeAtEnd = 0;
};

void MeasureInWindow(platform::TestDriver& driver, const std::string& path, int32 size, const SizeRun* first,
                     SizeRun* run, std::vector<bench::Figure>* figures)
{
    const int reps = size >= (64 << 20) ? 7 : 31;
    BWindow* window = nullptr;
    Open(driver, path, &window);
    Document doc(driver, window);
    BView* columns[] = {window->FindView("offsetpane"), window->FindView("datapane"),
                        window->FindView("textpane")};

    auto add = [&](const std::string& label, double value, const std::string& baselineText, double ratio,
                   const std::string& goal, bool met) {
        figures->emplace_back(size, label, Ms(value), baselineText, ratio, goal, met);
    };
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
    if (typeAtStart > run->repaint)
        figures->back().note = LessRepaint((typeAtStart - run->repaint) / memmoveAll);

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
            HEData* data = doc.pane->document;
            auto t0 = Clock::now();
            const void* hit = memchr(data->data, kRareByte, size_t(data->length));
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
                    doc.pane->state.selectionStart == doc.pane->document->length - kPatternFromEnd;
        });
        if (!found) {
            fprintf(stderr, "the find did not select the pattern\n");
            std::exit(1);
        }
    }
    double findSeconds = Typical(samples), memchrSeconds = Typical(memchrSamples);
    add("find, rare first byte near the end", findSeconds, Ms(memchrSeconds) + " memchr",
        memchrSeconds / findSeconds, ">= 0.5 (memchr / find)", memchrSeconds / findSeconds >= 0.5);
    if (findSeconds > run->repaint)
        figures->back().note = LessRepaint(memchrSeconds / (findSeconds - run->repaint));
}

}  // namespace

int bench::OpenChildMain(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::string path = argv[0];
    int reps = std::max(1, atoi(argv[1]));
    platform::TestDriver driver([] { return new HEApplication(); });
    int64 peak = 0;
    std::vector<double> samples;
    for (int i = 0; i < reps; i++) {
        BWindow* window = nullptr;
        samples.push_back(Open(driver, path, &window));
        if (i == 0)
            peak = PeakResidentKiB();
        driver.Close(window);
    }
    printf("open-result %lld %.9f\n", static_cast<long long>(peak), Typical(samples));
    fflush(stdout);
    return 0;
}

void bench::RunEditorBenchmarks(std::vector<Figure>* figures)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tw-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        return;
    }
    fs::path dir(pattern);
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
    if (!RunOpenChild(empty, 3, &emptyKiB, &emptySeconds) || !RunOpenChild(small, 3, &fixedKiB, &smallSeconds))
        return;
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
                figures->emplace_back(size, "opening: refs to first frame", Ms(openSeconds),
                                    Ms(readSeconds) + " read", ratio,
                                    judged ? "<= 3 x read" : "(goal at 256 MiB)", ratio <= 3, judged);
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
