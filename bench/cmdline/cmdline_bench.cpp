// The command line's own cost with a stand-in engine: a folder run over many decks, and a folder
// whose files are all but one excluded by exclude words.

#include "common/console_ui.h"
#include "jobs/discovery_file_finder.h"
#include "shell/command_line_run.h"
#include "support/fake_converter.h"
#include "support/fake_ui_host.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace pictavo;

/// One command-line run in-process over a fresh state folder.
int runOnce(const test::TempDir& state, const std::vector<std::string>& arguments) {
    // Each call builds a new fake engine, prompt, pump, clock and finder, so every timed run pays
    // its own setup. Nothing carries over between runs except what the program leaves in the state
    // folder.
    test::FakeConverter engine;
    test::FakeUserPrompt prompt;
    ConsolePump pump;
    SystemClock clock;
    jobs::DiscoveryFileFinder finder(&pump);
    // Both lock files and the autostart entry are placed inside the state folder. Every run of one
    // benchmark shares that TempDir, so each run meets the files the previous one left there.
    shell::RunParts parts{.converter = engine,
                          .finder = finder,
                          .prompt = prompt,
                          .pump = pump,
                          .clock = clock,
                          .stateFolder = state.path(),
                          .commandLineLock = state.path() + "cl.lock",
                          .folderWatchLock = state.path() + "fw.lock",
                          .autostartEntry = state.path() + "autostart.desktop",
                          .executable = "/usr/bin/pictavo"};
    return shell::runCommandLineProgram(arguments, parts);
}

void BM_FolderRun(benchmark::State& st) {
    test::TempDir state, work;
    int decks = static_cast<int>(st.range(0));
    // With range 200 this writes deck0.ppt to deck199.ppt below decks/, all with the same one-line
    // body.
    for (int i = 0; i < decks; ++i) work.file("decks/deck" + std::to_string(i) + ".ppt", "slides=1\n");
    // The decks folder is passed with its trailing slash, so all 200 decks go through one program
    // run.
    std::vector<std::string> arguments{"/d:" + work.path() + "out", work.path() + "decks/"};
    for (auto _ : st) benchmark::DoNotOptimize(runOnce(state, arguments));
    // Items are decks: 200 decks over 5 iterations report 1,000 items.
    st.SetItemsProcessed(st.iterations() * decks);
}
BENCHMARK(BM_FolderRun)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SeparateRuns(benchmark::State& st) {
    test::TempDir state, work;
    int decks = static_cast<int>(st.range(0));
    std::vector<std::string> paths;
    // work.file returns the path it wrote, so each deck can later be named on its own command
    // line.
    for (int i = 0; i < decks; ++i) paths.push_back(work.file("decks/deck" + std::to_string(i) + ".ppt", "slides=1\n"));
    // Each iteration makes one full program run per deck. Set beside BM_FolderRun, this shows the
    // per-run setup repeated 200 times.
    for (auto _ : st)
        for (const auto& path : paths) benchmark::DoNotOptimize(runOnce(state, {"/d:" + work.path() + "out", path}));
    st.SetItemsProcessed(st.iterations() * decks);
}
BENCHMARK(BM_SeparateRuns)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ExcludedFolder(benchmark::State& st) {
    test::TempDir state, work;
    int files = static_cast<int>(st.range(0));
    work.file("decks/keep.ppt", "slides=1\n");
    // The loop starts at 1 because keep.ppt already fills one place. Arg 500 gives keep.ppt plus
    // draft1 to draft499; Arg 1 gives keep.ppt alone.
    for (int i = 1; i < files; ++i) work.file("decks/draft" + std::to_string(i) + ".ppt", "slides=1\n");
    std::vector<std::string> arguments{"/e:draft", "/d:" + work.path() + "out", work.path() + "decks/"};
    for (auto _ : st) benchmark::DoNotOptimize(runOnce(state, arguments));
}
// Arg 1 has no excluded file, so the gap to Arg 500 is what the 499 excluded files cost.
BENCHMARK(BM_ExcludedFolder)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
