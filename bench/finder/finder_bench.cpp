/*
 * Times one recursive search of the generated tree for the two deck extensions, sorted and
 * unsorted, and checks the count of each result. The tree is built on the first call to tree()
 * inside a mkdtemp folder, and a function-local static removes that folder when the program exits.
 */
#include "bench_tree.h"
#include "discovery/find_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

/// One generated tree for the whole run, removed at exit.
const std::string& tree() {
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset, so /tmp is used in that case too.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pictavo-finder-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        // The tree goes into a subfolder, while the remover holds the mkdtemp folder itself, so
        // everything is deleted at exit.
        std::string base = pictavo::bench::generateTree(pattern + "/tree");
        static struct Remover {
            std::string path;
            ~Remover() { std::filesystem::remove_all(path); }
        } remover{pattern};
        return base;
    }();
    return root;
}

void search(benchmark::State& state, bool sorted) {
    const std::string& root = tree();
    for (auto _ : state) {
        pictavo::discovery::ThhFindFile finder;
        finder.Directory = root;
        finder.Filter = "*.ppt;*.pptx";
        finder.Recurse = true;
        finder.Sorted = sorted;
        finder.Execute();
        // 50,000 is the .ppt and .PPTX files together: 1,000 folders with 25 of each. The check
        // therefore expects *.pptx to match the .PPTX names.
        if (finder.FileCount() != 50000) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(finder.Files().data());
    }
    // 100,000 is every file in the tree, .txt and .jpg included, so the rate counts files walked,
    // not files found.
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_RecursiveSorted(benchmark::State& state) { search(state, true); }
void BM_RecursiveUnsorted(benchmark::State& state) { search(state, false); }

}  // namespace

BENCHMARK(BM_RecursiveSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursiveUnsorted)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
