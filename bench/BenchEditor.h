// What the editor's benchmark files share: documents written to temporary
// files, the file read as the bound of opening, a fresh process that opens
// one file and reports its time and peak memory, and a probe that runs jobs
// on a document window's thread and times them with the update pass that
// presents the frame.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

#include "DataPane.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The lower quartile of the samples: the figures are deterministic work, so
// the slower samples mostly measure other processes on the machine.
inline double Typical(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 4];
}

// The pattern the find looks for: its first byte occurs nowhere else.
inline constexpr unsigned char kRareByte = 0xF7;
inline const char kPattern[] = "\xF7QRS";
inline constexpr int32 kPatternFromEnd = 64;
// The document whose peak memory is taken as the fixed amount: 256 lines.
inline constexpr int32 kSmall = 4 << 10;

// Random bytes except kRareByte, with the pattern kPatternFromEnd bytes
// before the end.
inline void WriteDocument(const std::string& path, int32 size) {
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
        if (done + n == size && size >= kPatternFromEnd) memcpy(chunk.data() + n - kPatternFromEnd, kPattern, 4);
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
inline double ReadSeconds(const std::string& path, int32 size) {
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

inline int64 PeakResidentKiB() {
    int64 kib = 0;
    if (FILE* status = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, status) != nullptr)
            if (sscanf(line, "VmHWM: %lld kB", reinterpret_cast<long long*>(&kib)) == 1) break;
        fclose(status);
    }
    return kib;
}

// A fresh directory under the temporary one for the documents a run
// writes; an empty path when none could be made.
inline std::filesystem::path MakeScratchDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        return {};
    }
    return pattern;
}

inline std::string LeafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Posts the refs message for path and waits until its window is shown and
// the editor is idle; returns the seconds that took and the window.
inline double Open(platform::TestDriver& driver, const std::string& path, BWindow** window) {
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

    void MessageReceived(BMessage* message) override {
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
class BenchDocument {
public:
    BenchDocument(platform::TestDriver& newDriver, BWindow* newWindow) : driver(newDriver), window(newWindow) {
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
    ~BenchDocument() {
        Run([&] { pane->SetModified(false); });
        driver.WithLocked(window, [&] { window->RemoveHandler(&probe); });
        driver.Close(window);
    }

    // Runs f on the window's thread and waits for it, then for the editor to
    // settle (a find also tells the application and the Find panel).
    void Run(const std::function<void()>& f) {
        std::packaged_task<void()> task(f);
        std::future<void> done = task.get_future();
        BMessage message(Probe::kRun);
        message.AddPointer("job", &task);
        window->PostMessage(&message, &probe);
        done.get();
        driver.WaitForIdle();
    }

    // Seconds of f followed by the update pass, on the window's thread.
    double Time(const std::function<void()>& f) {
        double seconds = 0;
        Run([&] {
            auto t0 = Clock::now();
            f();
            window->UpdateIfNeeded();
            seconds = Since(t0);
        });
        return seconds;
    }

    void Command(uint32 code) {
        BMessage message(code);
        pane->MessageReceived(&message);
        window->UpdateIfNeeded();
    }

    // A key as the window routes it to the focus view.
    void Key(const char* bytes) {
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

inline std::string Ms(double seconds) {
    char text[32];
    snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

inline std::string MiB(double bytes) {
    char text[32];
    snprintf(text, sizeof text, "%.1f MiB", bytes / double(1 << 20));
    return text;
}

// Runs this program again as "--open-child path reps [scroll]" and reads its
// answer; with scrolledKiB, the child also scrolls through the whole document
// once and reports its peak memory after that.
inline bool RunOpenChild(const std::string& path, int reps, int64* peakKiB, double* seconds,
                         int64* scrolledKiB = nullptr) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    std::string repsText = std::to_string(reps);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl("/proc/self/exe", "tw_bench", "--open-child", path.c_str(), repsText.c_str(),
              scrolledKiB != nullptr ? "scroll" : nullptr, nullptr);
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
    long long kib = 0, scrolled = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos ||
        sscanf(output.c_str() + at, "open-result %lld %lf %lld", &kib, seconds, &scrolled) != 3) {
        fprintf(stderr, "the opening child for %s failed:\n%s\n", path.c_str(), output.c_str());
        return false;
    }
    *peakKiB = kib;
    if (scrolledKiB != nullptr) *scrolledKiB = scrolled;
    return true;
}

}  // namespace bench
