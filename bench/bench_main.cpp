// The benchmark program: the library-driven benchmarks (byte document,
// Replace All), then the whole editor on the headless display, then one
// table with every figure beside its baseline and goal.
//
//   tw_bench                       everything
//   tw_bench --benchmark_filter=X  only library benchmarks matching X, no editor
//   tw_bench --editor-only         only the editor's figures (and Replace All)
//   tw_bench --big-only            only the figures of documents up to the size limit
//   tw_bench --long-work-only      only the figures of long work on the window's worker
//   tw_bench --journal-only        only the recovery journal's figures
//   tw_bench --docstore-only       only the figures of documents of any size

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchReport.h"

namespace bench {

std::string SizeName(int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

namespace {

// Keeps each run's real time per iteration and counters for the tables.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    Results results;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            Result& r = results[run.benchmark_name()];
            r.seconds = run.real_accumulated_time / double(run.iterations);
            for (const auto& [name, counter] : run.counters)
                r.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintFigures(std::vector<Figure> figures) {
    std::stable_sort(figures.begin(), figures.end(),
                     [](const Figure& a, const Figure& b) { return a.bytes < b.bytes; });
    printf("\nThe editor on the headless display, each figure beside its baseline\n");
    printf("  %-8s %-46s %12s  %-34s %8s  %-30s %s\n", "size", "figure", "value", "baseline", "ratio", "goal", "");
    int missed = 0;
    for (const Figure& f : figures) {
        const char* verdict = !f.judged ? "" : f.met ? "met" : "MISSED";
        missed += f.judged && !f.met;
        printf("  %-8s %-46s %12s  %-34s %8.2f  %-30s %-6s %s\n", SizeName(f.bytes).c_str(), f.label.c_str(),
               f.value.c_str(), f.baseline.c_str(), f.ratio, f.goal.c_str(), verdict, f.note.c_str());
    }
    printf("  %d goal%s missed\n", missed, missed == 1 ? "" : "s");
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--open-child") == 0) return bench::OpenChildMain(argc - 2, argv + 2);

    bool editorOnly = false;
    bool bigOnly = false;
    bool longOnly = false;
    bool journalOnly = false;
    bool storeOnly = false;
    bool filtered = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--editor-only") == 0) {
            editorOnly = true;
            continue;
        }
        if (std::strcmp(argv[i], "--big-only") == 0) {
            bigOnly = true;
            continue;
        }
        if (std::strcmp(argv[i], "--long-work-only") == 0) {
            longOnly = true;
            continue;
        }
        if (std::strcmp(argv[i], "--docstore-only") == 0) {
            storeOnly = true;
            continue;
        }
        if (std::strcmp(argv[i], "--journal-only") == 0) {
            journalOnly = true;
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0) filtered = true;
        args.push_back(argv[i]);
    }
    static char replaceOnly[] = "--benchmark_filter=ReplaceAll";
    static char none[] = "--benchmark_filter=-.";
    if (editorOnly)
        args.push_back(replaceOnly);
    else if (bigOnly || longOnly || journalOnly || storeOnly)
        args.push_back(none);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::vector<bench::Figure> figures;
    bool only = bigOnly || longOnly || journalOnly || storeOnly;
    if (storeOnly) {
        bench::RunDocumentStoreBenchmarks(&figures);
        bench::PrintFigures(figures);
        return 0;
    }
    if ((!filtered || editorOnly) && !only) bench::RunEditorBenchmarks(&figures);
    if ((!filtered || bigOnly) && !longOnly && !journalOnly) bench::RunBigDocumentBenchmarks(&figures);
    if ((!filtered || longOnly) && !journalOnly) bench::RunLongWorkBenchmarks(&figures);
    if (!filtered || journalOnly) bench::RunJournalBenchmarks(&figures);
    if (!filtered && !only) bench::RunDocumentStoreBenchmarks(&figures);
    bench::AddReplaceAllFigures(reporter.results, &figures);

    bench::PrintDocumentRatios(reporter.results);
    bench::PrintFigures(figures);
    return 0;
}
