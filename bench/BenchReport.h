// What the benchmark files share: the results of the library-driven
// benchmarks by name, and the table every figure ends up in, each beside
// its baseline and goal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// One benchmark run: real time per iteration and its user counters.
struct Result {
    double seconds = 0;
    std::map<std::string, double> counters;
};
using Results = std::map<std::string, Result>;

// One line of the final table. ratio is value / baseline in the direction
// the goal is stated; met says whether the goal holds.
struct Figure {
    Figure(int64_t newBytes, std::string newLabel, std::string newValue, std::string newBaseline, double newRatio,
           std::string newGoal, bool newMet, bool newJudged = true)
        : bytes(newBytes),
          label(std::move(newLabel)),
          value(std::move(newValue)),
          baseline(std::move(newBaseline)),
          ratio(newRatio),
          goal(std::move(newGoal)),
          met(newMet),
          judged(newJudged) {}

    int64_t bytes = 0;  // document size the figure is for
    std::string label;
    std::string value;     // formatted, with unit
    std::string baseline;  // formatted, with what it is
    double ratio = 0;
    std::string goal;
    bool met = false;
    bool judged = true;  // false: shown for information, no goal at this size
    std::string note;    // printed after the verdict
};

// The document sizes of the editor's figures.
inline constexpr int32_t kSizes[] = {1 << 20, 64 << 20, 256 << 20};
std::string SizeName(int64_t bytes);

// bench_document.cpp: the byte document's ratio table.
void PrintDocumentRatios(const Results& results);
// bench_replace_all.cpp: Replace All against memcpy, one figure per size.
void AddReplaceAllFigures(const Results& results, std::vector<Figure>* figures);
// bench_journal.cpp: the recovery journal on and off, its size, replaying it.
void RunJournalBenchmarks(std::vector<Figure>* figures);
// bench_app.cpp: the whole editor on the headless display.
void RunEditorBenchmarks(std::vector<Figure>* figures);
// bench_big.cpp: documents up to the size limit: selection changes,
// copy and paste, opening and its peak memory.
void RunBigDocumentBenchmarks(std::vector<Figure>* figures);
// bench_long_work.cpp: long work on a window's worker (a save of the
// largest document, Replace All over 256 MiB, a copy of 1 GiB): frame
// gaps, Escape and total time beside the same work on the window's thread.
void RunLongWorkBenchmarks(std::vector<Figure>* figures);
// Documents of any size: pieces, files read on demand, sparse files.
void RunDocumentStoreBenchmarks(std::vector<Figure>* figures);

// bench_app.cpp: the fresh process that opens one file and reports its
// time and peak memory; argv follows "--open-child".
int OpenChildMain(int argc, char** argv);

}  // namespace bench
