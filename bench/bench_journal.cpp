// The recovery journal's cost: a typed hex pair and a 100 MB paste with the
// journal on and off (two windows of one run, samples taken in turn), the
// journal's size after 10,000 typed pairs, and replaying a journal of
// 100,000 changes over a 256 MiB document beside a memcpy of it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>

#include "BenchEditor.h"
#include "BenchReport.h"
#include "CommandCodes.h"
#include "HEApplication.h"
#include "Journal.h"
#include "JournalFormat.h"
#include "JournalReplay.h"

namespace {

using namespace bench;

// The journal files of the folder whose header names `path`.
int64 JournalBytesFor(const std::string& folder, const std::string& path) {
    int64 total = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".twj") != 0) continue;
        std::string file = folder + "/" + name;
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        fstat(fd, &st);
        std::string bytes(size_t(st.st_size), '\0');
        ssize_t got = read(fd, bytes.data(), bytes.size());
        close(fd);
        if (got != ssize_t(bytes.size())) continue;
        auto c = JournalFormat::Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (c.header.path == path) total += int64(st.st_size);
    }
    closedir(dir);
    return total;
}

// The file stops growing once its last group is written: twice the group
// delay without a change.
int64 SettledJournalBytes(const std::string& folder, const std::string& path) {
    int64 last = -1, now = JournalBytesFor(folder, path);
    while (now != last) {
        std::this_thread::sleep_for(2 * Journal::kGroupDelay + std::chrono::milliseconds(100));
        last = now;
        now = JournalBytesFor(folder, path);
    }
    return now;
}

// The window's journal, through the document it observes.
Journal* JournalOf(BenchDocument& d) { return dynamic_cast<Journal*>(d.pane->document->GetObserver()); }

// Typing at human speed: each digit is its own group, written and flushed
// before the next key comes.
void FlushJournal(BenchDocument& d) {
    d.Run([&] {
        if (Journal* j = JournalOf(d)) j->Flush();
    });
}

void TypedPairs(std::vector<Figure>* figures, platform::TestDriver& driver, const std::string& dir) {
    std::string onPath = dir + "/on.bin", offPath = dir + "/off.bin";
    WriteDocument(onPath, kSmall * 256);
    WriteDocument(offPath, kSmall * 256);
    BWindow* onWindow = nullptr;
    BWindow* offWindow = nullptr;
    setenv("TARNWICKET_NO_RECOVERY", "1", 1);
    Open(driver, offPath, &offWindow);
    unsetenv("TARNWICKET_NO_RECOVERY");
    Open(driver, onPath, &onWindow);
    // A third window in front, so that neither draws the active window's
    // caret.
    std::string frontPath = dir + "/front.bin";
    WriteDocument(frontPath, kSmall);
    BWindow* frontWindow = nullptr;
    Open(driver, frontPath, &frontWindow);
    BenchDocument on(driver, onWindow), off(driver, offWindow);
    for (BenchDocument* d : {&on, &off})
        d->Run([&] { d->Command(kGotoBottom); });

    std::vector<double> onSamples, offSamples;
    for (int i = 0; i < 1001; i++) {
        for (BenchDocument* d : {&on, &off}) {
            double s = d->Time([&] {
                d->Key("4");
                d->Key("1");
            });
            (d == &on ? onSamples : offSamples).push_back(s);
        }
    }
    double a = Typical(onSamples), b = Typical(offSamples);
    figures->emplace_back(1 << 20, "journal: a typed hex pair, fast, on vs off", Ms(a), Ms(b) + " off", a / b,
                          "<= 1.05 x", a / b <= 1.05);

    // At human speed: each digit timed alone, its group flushed before the
    // next key, as when keys come slower than the group delay.
    onSamples.clear();
    offSamples.clear();
    for (int i = 0; i < 501; i++) {
        for (BenchDocument* d : {&on, &off}) {
            double s = 0;
            for (const char* digit : {"4", "1"}) {
                s += d->Time([&] { d->Key(digit); });
                FlushJournal(*d);
            }
            (d == &on ? onSamples : offSamples).push_back(s);
        }
    }
    a = Typical(onSamples);
    b = Typical(offSamples);
    figures->emplace_back(1 << 20, "journal: a typed hex pair, a group a digit, on vs off", Ms(a), Ms(b) + " off",
                          a / b, "<= 1.05 x", a / b <= 1.05);

    // 100 MB pasted at the end, twice each, Undo between.
    std::string text;
    text.reserve(200000000);
    std::mt19937 random(7);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 100000000; i++) {
        unsigned v = random() & 0xFF;
        text.push_back(digits[v >> 4]);
        text.push_back(digits[v & 15]);
    }
    driver.SetClipboardText(text);
    text.clear();
    text.shrink_to_fit();
    onSamples.clear();
    offSamples.clear();
    for (int i = 0; i < 2; i++) {
        for (BenchDocument* d : {&off, &on}) {
            // The text is read on the window's worker and the bytes go in
            // on its thread afterwards: timed until they are in.
            int64 before = 0, now = 0;
            auto t0 = Clock::now();
            d->Run([&] {
                before = d->pane->document->Length();
                d->Command(B_PASTE);
            });
            do {
                d->Run([&] { now = d->pane->document->Length(); });
            } while (now < before + 100000000 && Since(t0) < 120);
            double s = Since(t0);
            (d == &on ? onSamples : offSamples).push_back(s);
            d->Run([&] {
                d->Command(kUndo);
                d->Command(kGotoBottom);
            });
        }
    }
    a = Typical(onSamples);
    b = Typical(offSamples);
    figures->emplace_back(100000000, "journal: a 100 MB paste, on vs off", Ms(a), Ms(b) + " off", a / b, "<= 1.3 x",
                          a / b <= 1.3);
    driver.SetClipboardText("");
}

void JournalSize(std::vector<Figure>* figures, platform::TestDriver& driver, const std::string& dir,
                 const std::string& folder) {
    const int pairs = 10000;
    double goal = 65536 + 8.0 * pairs;
    // As fast as the window takes keys (pairs merge into few records), then
    // at human speed (a group a digit, what a person typing meets); a file
    // of its own for each.
    for (bool human : {false, true}) {
        std::string path = dir + (human ? "/typed-slowly.bin" : "/typed.bin");
        WriteDocument(path, kSmall);
        BWindow* window = nullptr;
        Open(driver, path, &window);
        BenchDocument doc(driver, window);
        if (human) {
            for (int i = 0; i < pairs; i++) {
                for (const char* digit : {"A", "5"}) {
                    doc.Run([&] { doc.Key(digit); });
                    FlushJournal(doc);
                }
            }
        } else {
            doc.Run([&] {
                for (int i = 0; i < pairs; i++) {
                    doc.Key("A");
                    doc.Key("5");
                }
            });
        }
        char canonical[PATH_MAX];
        std::string real = realpath(path.c_str(), canonical) != nullptr ? canonical : path;
        int64 bytes = SettledJournalBytes(folder, real);
        figures->emplace_back(
            kSmall,
            human ? "journal: size after 10,000 pairs, a group a digit" : "journal: size after 10,000 pairs typed fast",
            std::to_string(bytes) + " B", std::to_string(int64(goal)) + " B (64 KiB + 8 B a pair)",
            double(bytes) / goal, "<= 1 x", double(bytes) <= goal);
    }
}

// A journal of typing, deletions, checkpoints and Undo spread over the
// document, made as the window would make it.
std::string MakeJournal(int64 baseLength, int operations) {
    std::string file, body;
    JournalFormat::AppendPreamble(&file);
    JournalFormat::AppendHeader(&body, FileStamp::Untitled());
    file += JournalFormat::Frame(body);
    body.clear();
    std::mt19937_64 random(11);
    int64 length = baseLength, atCheckpoint = baseLength;
    for (int i = 0; i < operations;) {
        int kind = int(random() % 20);
        int64 at = int64(random() % uint64_t(length + 1));
        if (kind < 12) {
            unsigned char b = static_cast<unsigned char>(random());
            JournalFormat::AppendInsert(&body, at, &b, 1);
            JournalFormat::AppendOverwrite(&body, at, static_cast<unsigned char>(b | 1));
            length++;
            i += 2;
        } else if (kind < 16 && at < length) {
            int64 n = std::min<int64>(int64(1 + random() % 64), length - at);
            JournalFormat::AppendDelete(&body, at, n);
            length -= n;
            i++;
        } else if (kind < 19) {
            JournalFormat::AppendCheckpoint(&body);
            atCheckpoint = length;
            i++;
        } else {
            JournalFormat::AppendRewind(&body);
            length = atCheckpoint;
            i++;
        }
        if (body.size() > 4096) {
            file += JournalFormat::Frame(body);
            body.clear();
        }
    }
    if (!body.empty()) file += JournalFormat::Frame(body);
    return file;
}

void Recovery(std::vector<Figure>* figures) {
    const int64 size = int64(256) << 20;
    std::vector<unsigned char> base(static_cast<size_t>(size));
    for (size_t i = 0; i < base.size(); i++)
        base[i] = static_cast<unsigned char>(i * 131);
    std::string journal = MakeJournal(size, 100000);
    std::vector<unsigned char> out(size_t(size) + (1 << 20));
    std::vector<double> memcpys, replays;
    for (int rep = 0; rep < 5; rep++) {
        auto t0 = Clock::now();
        memcpy(out.data(), base.data(), size_t(size));
        memcpys.push_back(Since(t0));
        t0 = Clock::now();
        auto contents = JournalFormat::Read(reinterpret_cast<const unsigned char*>(journal.data()), journal.size());
        JournalReplay replay(base.data(), size);
        bool ok = contents.status == JournalFormat::ReadStatus::Ok &&
                  replay.ApplyAll(contents.records) == JournalReplay::Result::Applied &&
                  replay.Length() <= int64(out.size()) && replay.CopyTo(out.data());
        replays.push_back(Since(t0));
        if (!ok) {
            fprintf(stderr, "the journal did not replay\n");
            return;
        }
    }
    double r = Typical(replays), m = Typical(memcpys);
    figures->emplace_back(size, "journal: recovering 100,000 changes", Ms(r), Ms(m) + " memcpy", r / m, "<= 500 ms",
                          r <= 0.5);
}

}  // namespace

void bench::RunJournalBenchmarks(std::vector<Figure>* figures) {
    std::filesystem::path dir = MakeScratchDir("tw-bench-journal");
    if (dir.empty()) return;
    std::string state = (dir / "state").string();
    std::string previous = std::getenv("XDG_STATE_HOME") != nullptr ? std::getenv("XDG_STATE_HOME") : "";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    printf("The recovery journal ...\n");
    fflush(stdout);
    {
        platform::TestDriver driver([] { return new HEApplication(); });
        TypedPairs(figures, driver, dir.string());
        JournalSize(figures, driver, dir.string(), state + "/tarnwicket/recovery");
    }
    Recovery(figures);
    if (previous.empty())
        unsetenv("XDG_STATE_HOME");
    else
        setenv("XDG_STATE_HOME", previous.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
