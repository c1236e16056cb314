// Long work on a document window's worker: the longest gap between two
// frames the window draws while it runs, the time from Escape to the window
// idle again, and the work's total time beside the same work done on the
// window's thread as before, for a save of the largest document
// (2 GiB - 64 KiB), a Replace All over 256 MiB and a copy of 1 GiB.
//
// A ticker posts a message to the window every 4 ms; the window
// redraws its status line for each and notes the time, so a gap between two
// notes is time the window could not draw. The work ends at the first tick
// that finds the window's worker idle after the command was handled.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include <Clipboard.h>
#include <InterfaceDefs.h>

#include "BenchEditor.h"
#include "BenchReport.h"
#include "CommandCodes.h"
#include "Document.h"
#include "DocumentFile.h"
#include "HEApplication.h"
#include "HEWindow.h"
#include "LongTask.h"
#include "StatusPane.h"

namespace {

using namespace bench;

constexpr int32 kLimit = 0x7FFF0000;
constexpr int32 kReplaceSize = 256 << 20;
constexpr int32 kCopySize = 1 << 30;

DataPane* Editor(BWindow* window) { return dynamic_cast<DataPane*>(window->FindView("datapane")); }

// Notes the time of every tick it handles, on the window's thread.
class Ticker : public BHandler {
public:
    static constexpr uint32 kTick = 'tick';

    explicit Ticker(HEWindow* w) : BHandler("bench ticker"), window(w) {}

    void MessageReceived(BMessage* message) override {
        if (message->what != kTick) {
            BHandler::MessageReceived(message);
            return;
        }
        Clock::time_point now = Clock::now();
        if (BView* status = window->FindView("statuspane")) status->Invalidate();
        window->UpdateIfNeeded();
        std::lock_guard<std::mutex> lock(mutex);
        ticks.push_back(now);
        if (armed && !window->Work()->Running()) {
            armed = false;
            end = now;
            ended = true;
        }
    }

    HEWindow* window;
    std::mutex mutex;
    std::vector<Clock::time_point> ticks;
    bool armed = false;  // set by the command's message, on the window's thread
    bool ended = false;
    Clock::time_point end;
};

struct Measured {
    double total = 0;   // seconds from the command to its end
    double gap = 0;     // the longest time without a frame
    double escape = 0;  // seconds from Escape to the end (when one was sent)
};

// Runs `command` on the window's thread (posted, so the ticks queue behind
// it), ticking until the work has ended; with escapeAfter > 0, Escape is
// typed that many seconds after the command.
Measured Measure(HEWindow* window, const std::function<void()>& command, double escapeAfter = 0) {
    Ticker ticker(window);
    Probe probe;
    window->Lock();
    window->AddHandler(&ticker);
    window->AddHandler(&probe);
    window->Unlock();
    std::atomic<bool> ticking{true};
    Clock::time_point start = Clock::now();
    std::packaged_task<void()> job([&] {
        ticker.armed = true;
        command();
    });
    BMessage run(Probe::kRun);
    run.AddPointer("job", &job);
    window->PostMessage(&run, &probe);
    std::thread clock([&] {
        while (ticking) {
            window->PostMessage(Ticker::kTick, &ticker);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    Clock::time_point escapeAt{};
    bool escaped = false;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (escapeAfter > 0 && !escaped && Since(start) >= escapeAfter) {
            BMessage key(B_KEY_DOWN);
            key.AddString("bytes", "\x1B");
            key.AddInt32("key", 0);
            key.AddInt32("modifiers", 0);
            key.AddInt64("when", system_time());
            escapeAt = Clock::now();
            window->PostMessage(&key);
            escaped = true;
        }
        std::lock_guard<std::mutex> lock(ticker.mutex);
        if (ticker.ended) break;
    }
    ticking = false;
    clock.join();
    window->Lock();
    window->RemoveHandler(&ticker);
    window->RemoveHandler(&probe);
    window->Unlock();

    Measured m;
    m.total = std::chrono::duration<double>(ticker.end - start).count();
    Clock::time_point previous = start;
    for (Clock::time_point t : ticker.ticks) {
        if (t > ticker.end) break;
        m.gap = std::max(m.gap, std::chrono::duration<double>(t - previous).count());
        previous = t;
    }
    // -1: the work ended before Escape was typed.
    if (escaped) m.escape = ticker.end < escapeAt ? -1 : std::chrono::duration<double>(ticker.end - escapeAt).count();
    return m;
}

HEWindow* OpenDocument(platform::TestDriver& driver, const std::string& path) {
    BWindow* window = nullptr;
    Open(driver, path, &window);
    return dynamic_cast<HEWindow*>(window);
}

void CloseDocument(platform::TestDriver& driver, HEWindow* window) {
    driver.WithLocked(window, [&] { Editor(window)->SetModified(false); });
    driver.Close(window);
}

void AddFigures(std::vector<Figure>* figures, int64 bytes, const std::string& what, const Measured& sync,
                const Measured& async, const Measured& escaped, const std::string& escapeNote) {
    figures->emplace_back(bytes, what + ": longest frame gap", Ms(async.gap), Ms(sync.gap) + " on the thread",
                          async.gap / sync.gap, "<= 100 ms", async.gap <= 0.1);
    figures->emplace_back(bytes, what + ": Escape to idle", Ms(escaped.escape), Ms(sync.total) + " whole work",
                          escaped.escape / sync.total, "<= 100 ms", escaped.escape <= 0.1);
    figures->back().note = escaped.escape < 0 ? "ended before Escape" : escapeNote;
    figures->back().met = escaped.escape >= 0 && escaped.escape <= 0.1;
    figures->emplace_back(bytes, what + ": total time", Ms(async.total), Ms(sync.total) + " on the thread",
                          async.total / sync.total, "<= 1.1 x on the thread", async.total / sync.total <= 1.1);
    for (size_t i = figures->size() - 3; i < figures->size(); i++) {
        const Figure& f = (*figures)[i];
        printf("  %-10s %-40s %12s  beside %-30s ratio %.2f  (goal %s) %s\n", SizeName(f.bytes).c_str(),
               f.label.c_str(), f.value.c_str(), f.baseline.c_str(), f.ratio, f.goal.c_str(), f.note.c_str());
    }
    fflush(stdout);
}

// The file `count` bytes of "abcd..." with "QRST" every 64 bytes.
void WriteReplaceDocument(const std::string& path, int32 size) {
    std::string chunk(1 << 20, 0);
    for (size_t i = 0; i < chunk.size(); i++)
        chunk[i] = char('a' + (i * 7 + i / 64) % 16);
    for (size_t i = 32; i + 4 <= chunk.size(); i += 64)
        memcpy(chunk.data() + i, "QRST", 4);
    FILE* f = fopen(path.c_str(), "wb");
    for (int32 done = 0; done < size; done += int32(chunk.size()))
        fwrite(chunk.data(), 1, std::min<size_t>(chunk.size(), size_t(size - done)), f);
    fclose(f);
}

}  // namespace

void bench::RunLongWorkBenchmarks(std::vector<Figure>* figures) {
    namespace fs = std::filesystem;
    fs::path dir = MakeScratchDir("tw-bench-long");
    if (dir.empty()) return;
    printf("\nLong work on the window's worker: in %s\n", dir.c_str());
    fflush(stdout);
    platform::TestDriver driver([] { return new HEApplication(); });

    const char* only = getenv("TW_LONG_ONLY");
    auto runs = [&](const char* name) { return only == nullptr || strcmp(only, name) == 0; };
    if (runs("save")) {
        // Save: the synchronous one writes the same way on the window's
        // thread; Escape comes while the temporary is still being written.
        std::string path = (dir / "limit.bin").string();
        WriteDocument(path, kLimit);
        HEWindow* w = OpenDocument(driver, path);
        DataPane* pane = Editor(w);
        entry_ref folder(dir.string(), "");
        // Written as a file of its own: the window's file stays as the
        // window last saw it, so its saves ask nothing. The disk's own
        // caching varies from one write to the next: the baseline is the
        // quicker of two, and Escape comes 40 % into the save as it ran.
        auto baseline = [&] {
            ::sync();  // each save starts with nothing of the last waiting for the disk
            Measured m = Measure(w, [&] {
                int64 length = 0;
                const uint8* bytes = pane->document->Contiguous(&length);
                DocumentFile::Write(folder, "baseline.bin", bytes, int32(length));
            });
            fs::remove(dir / "baseline.bin");
            return m;
        };
        BMessage save(kSave);
        Measured sync = baseline();
        ::sync();
        Measured async = Measure(w, [&] { w->MessageReceived(&save); });
        Measured again = baseline();
        if (again.total < sync.total) sync = again;
        ::sync();
        Measured escaped = Measure(
            w, [&] { w->MessageReceived(&save); }, async.total * 0.4);
        bool whole = fs::file_size(path) == uintmax_t(kLimit) && fs::directory_entry(path).exists();
        AddFigures(figures, kLimit, "save", sync, async, escaped, whole ? "" : "file changed");
        CloseDocument(driver, w);
        fs::remove(path);
    }
    if (runs("replace")) {
        std::string path = (dir / "replace.bin").string();
        WriteReplaceDocument(path, kReplaceSize);
        BMessage replaceAll(kCmdReplaceAll);
        replaceAll.AddString("find", "QRST");
        replaceAll.AddString("replace", "xy");
        replaceAll.AddBool("stringmode", true);
        auto run = [&](bool onWorker, double escapeAfter) {
            HEWindow* w = OpenDocument(driver, path);
            DataPane* pane = Editor(w);
            Measured m = Measure(
                w,
                [&] {
                    pane->SetLongTask(onWorker ? w->Work() : nullptr);
                    pane->ReplaceAll(&replaceAll);
                },
                escapeAfter);
            CloseDocument(driver, w);
            return m;
        };
        Measured sync = run(false, 0);
        Measured async = run(true, 0);
        Measured escaped = run(true, async.total * 0.2);
        AddFigures(figures, kReplaceSize, "Replace All", sync, async, escaped, "");
        fs::remove(path);
    }
    if (runs("copy")) {
        std::string path = (dir / "copy.bin").string();
        WriteDocument(path, kCopySize);
        HEWindow* w = OpenDocument(driver, path);
        DataPane* pane = Editor(w);
        driver.WithLocked(w, [&] { pane->SelectAll(); });
        auto copy = [&](bool onWorker) {
            return [&, onWorker] {
                pane->SetLongTask(onWorker ? w->Work() : nullptr);
                BMessage message(B_COPY);
                pane->MessageReceived(&message);
            };
        };
        // The last copy's text is let go before each run, so that no run
        // pays for freeing another's.
        auto empty = [&] {
            driver.WithLocked(w, [&] {
                if (be_clipboard->Lock()) {
                    be_clipboard->Clear();
                    be_clipboard->Commit();
                    be_clipboard->Unlock();
                }
            });
            driver.SetClipboardText("");
        };
        empty();
        Measured sync = Measure(w, copy(false));
        empty();
        Measured async = Measure(w, copy(true));
        empty();
        Measured escaped = Measure(w, copy(true), async.total * 0.4);
        bool untouched = driver.ClipboardText().empty();
        AddFigures(figures, kCopySize, "copy", sync, async, escaped, untouched ? "" : "clipboard changed");
        CloseDocument(driver, w);
        fs::remove(path);
    }
    fs::remove_all(dir);
}
