// Folder watching under a burst: 1,000 small files dropped into a watched folder while a new
// sub-tree with 100 more appears, converted by a fake engine that only notes when each
// conversion starts; and 40,000 files dropped while the main thread is busy (more than the
// kernel's event queue holds). Also what a running monitor costs while nothing happens.
//
//   watch_bench                  the benchmarks
//   watch_bench --drop DIR       drops the same burst into DIR and prints, in steady-clock
//                                nanoseconds, when the last file was closed (for the peer run)
//   watch_bench --drop-big DIR   the same with the 40,000 files

#include "common/event_loop.h"
#include "common/file_in_use.h"
#include "common/unique_fd.h"
#include "engine/conversion_request.h"
#include "jobs/conversion_log.h"
#include "support/fake_ui_host.h"
#include "watch/file_system_watcher.h"
#include "watch/watch_runtime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Together with SubTreeFiles, the burst benchmarks expect 1,100 distinct conversions or reports.
constexpr int RootFiles = 1000;
constexpr int SubTreeFiles = 100;
constexpr int BigBurstFiles = 40000;

// Records the close time and path of the file closed last, so latency is measured from that moment
// to the conversion or report of that same path.
struct Burst {
    Clock::time_point lastClose;
    std::string lastPath;
};

// The file is opened with truncation and given six bytes; the write result is ignored. The
// descriptor is released with reset before the time is taken, so closed marks the moment after the
// close.
void writeSmall(const std::string& path, Clock::time_point& closed) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    [[maybe_unused]] auto n = ::write(fd.get(), "slides", 6);
    fd.reset();
    closed = Clock::now();
}

/// 1,000 files into the folder and, at the same moment, a new sub-tree with 100 files.
Burst dropBurst(const std::string& folder) {
    Clock::time_point rootClosed, subClosed;
    // The sub-tree thread creates new/inner and fills it while the main thread writes the root
    // files. The watcher must therefore pick up a folder that appears and fills during the burst.
    std::thread subTree([&] {
        fs::create_directories(folder + "new/inner");
        for (int i = 0; i < SubTreeFiles; ++i) writeSmall(folder + "new/inner/s" + std::to_string(i) + ".ppt", subClosed);
    });
    for (int i = 0; i < RootFiles; ++i) writeSmall(folder + "f" + std::to_string(i) + ".ppt", rootClosed);
    subTree.join();
    // Whichever thread closed its last file later decides the Burst; its path is that thread's
    // final file, s99.ppt or f999.ppt.
    if (subClosed > rootClosed) return {subClosed, folder + "new/inner/s" + std::to_string(SubTreeFiles - 1) + ".ppt"};
    return {rootClosed, folder + "f" + std::to_string(RootFiles - 1) + ".ppt"};
}

/// 40,000 files into the folder, one after the other.
Burst dropBigBurst(const std::string& folder) {
    Clock::time_point closed;
    // closed is overwritten by every write, so after the loop it holds the close time of
    // b39999.ppt.
    for (int i = 0; i < BigBurstFiles; ++i) writeSmall(folder + "b" + std::to_string(i) + ".ppt", closed);
    return {closed, folder + "b" + std::to_string(BigBurstFiles - 1) + ".ppt"};
}

// Each call creates a new unique folder with mkdtemp and returns it with a trailing slash, ready
// to be joined to file names. It throws if mkdtemp fails.
std::string makeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pictavo-watch-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return pattern + "/";
}

// Reads VmRSS from /proc/self/status. substr(6) drops the label, and stol skips the spaces and
// stops at the unit. The result is 0 if the line is missing.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

/// Voluntary context switches of every thread but the calling one: how often they woke up.
long otherThreadWakeups() {
    long total = 0;
    // gettid matches the names of the entries in /proc/self/task, so the calling thread's own
    // switches are left out.
    std::string self = std::to_string(gettid());
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
    }
    return total;
}

// Converts nothing. It records the first time each source path is started and counts every
// repeated request for the same path in twice.
class NoteEngine : public jobs::Converter {
public:
    void SetImageSettings(const engine::ImageSettings&) override {}
    void SetRestartAfterDocuments(int) override {}
    bool EnsureHost(std::string&) override { return true; }
    bool ConvertDocument(const std::string& source, const std::string&, const std::string&, const std::string&,
                         std::string& errorText) override {
        errorText.clear();
        // emplace keeps the first time for a path and returns fresh=false on a repeat, so a file
        // converted twice does not move its recorded time.
        auto [it, fresh] = started.emplace(source, Clock::now());
        if (!fresh) ++twice;
        return true;
    }
    void ReleaseHost() override {}
    std::optional<std::string> HostVersion() override { return std::nullopt; }
    std::map<std::string, Clock::time_point> started;
    int twice = 0;
};

/// One watch over a fresh folder with the runtime, a fake engine and no log files.
struct Rig {
    // Member order matters here. log and env refer to options, formats, engine and loop, which are
    // declared above them, and runtime is declared last, so it is built after everything it uses
    // and destroyed first.
    std::string in = makeTempFolder();
    std::string out = makeTempFolder();
    std::string state = makeTempFolder();
    SystemClock clock;
    test::FakeUserPrompt prompt;
    EventLoop loop;
    jobs::OptionState options;
    jobs::ConversionLog log{state, options.flags.createLogFile, clock, prompt};
    NoteEngine engine;
    engine::FormatTable formats;
    jobs::JobEnvironment env{.options = options,
                             .formats = formats,
                             .log = log,
                             .converter = engine,
                             .pump = loop,
                             .prompt = prompt,
                             .clock = clock,
                             .fileInUse = [](const std::string& path) { return FileInUse(path); }};
    // Finds nothing and excludes nothing, so every conversion comes from the watch's own events,
    // not from a folder search.
    struct NoFinder : jobs::FileFinder {
        int Find(const jobs::FolderSearch&, const std::function<void(const std::string&, bool&)>&) override { return 0; }
        bool MatchesExcludeWords(const std::string&, const std::string&) override { return false; }
    } finder;
    watch::WatchList list;
    watch::WatchRuntime runtime{env, list, finder, loop, state + "watcher.ini"};

    // formats must be filled before formats.at(0) is read for the watch row, and the row must
    // exist before StartWatch.
    Rig() {
        options.flags.createLogFile = false;
        engine::BuildFormatTable(formats);
        list.AddWatchRow({.checked = true,
                          .sourcePath = in,
                          .destination = jobs::ParseDestinationRule(out),
                          .fileFilter = {"*.ppt", ""},
                          .includeSubFolders = true,
                          .destinationFormat = formats.at(0).displayText});
        runtime.StartWatch();
    }
    ~Rig() {
        // Watches stop before the three folders are removed, so no watch is left running on a tree
        // being deleted.
        runtime.StopAllWatches();
        for (const auto& f : {in, out, state}) fs::remove_all(f);
    }
    /// Messages and idle passes until count conversions started or limit passed.
    void convertUntil(std::size_t count, std::chrono::seconds limit) {
        auto deadline = Clock::now() + limit;
        // Stops at count started conversions or at the deadline, whichever comes first, so each
        // lost file makes the loop wait out the full limit.
        while (engine.started.size() < count && Clock::now() < deadline) {
            bool done = false;
            while (!done) runtime.ProcessWatchQueue(done);
            loop.waitForWork(std::chrono::milliseconds(5));
        }
    }
};

void BM_BurstIntoWatchedTree(benchmark::State& state) {
    const std::size_t expected = RootFiles + SubTreeFiles;
    long lost = 0, twice = 0;
    double latencyMs = 0, rssGrowthKb = 0;
    for (auto _ : state) {
        // A fresh Rig per iteration means new empty folders, a new engine and a new watch each
        // time.
        Rig rig;
        long rssBefore = residentKb();
        auto start = Clock::now();
        Burst burst = dropBurst(rig.in);
        rig.convertUntil(expected, std::chrono::seconds(60));
        auto end = Clock::now();
        // The iteration time runs from the start of the drop to the last conversion start, so it
        // includes writing the files.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // lost and twice are summed over iterations, not averaged.
        lost += static_cast<long>(expected) - static_cast<long>(rig.engine.started.size());
        twice += rig.engine.twice;
        // Latency is added only when the last-closed file was converted. A missing one adds
        // nothing yet still counts in the divisor n below.
        if (auto it = rig.engine.started.find(burst.lastPath); it != rig.engine.started.end())
            latencyMs += std::chrono::duration<double, std::milli>(it->second - burst.lastClose).count();
        // RSS is read before the drop and after the conversions, so the growth covers the queued
        // work and the engine's map.
        rssGrowthKb += static_cast<double>(residentKb() - rssBefore);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(expected);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["twice"] = static_cast<double>(twice);
    // The latency is averaged over iterations: latencies of 4, 6 and 8 ms over 3 iterations show
    // 6.
    state.counters["last_close_to_convert_ms"] = latencyMs / n;
    state.counters["rss_growth_kb"] = rssGrowthKb / n;
}
BENCHMARK(BM_BurstIntoWatchedTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/// The monitor alone, as inotifywait is: from the last file's close until its report.
void BM_BurstReportedByMonitor(benchmark::State& state) {
    const std::size_t expected = RootFiles + SubTreeFiles;
    long lost = 0, twice = 0;
    double latencyMs = 0;
    for (auto _ : state) {
        std::string folder = makeTempFolder();
        EventLoop loop;
        // Maps each reported name to the time its callback ran; a repeated name is counted in
        // twice instead.
        std::map<std::string, Clock::time_point> reported;
        watch::TFileSystemWatcher monitor(loop);
        monitor.setWatchedDir(folder);
        monitor.setNotifyFilters({watch::nfFileNameChange});
        monitor.setFileFilters("*.ppt");
        monitor.setOnChange([&](watch::TFileSystemWatcher&, watch::TFileOperation, const std::string& name, const std::string&) {
            if (!reported.emplace(name, Clock::now()).second) ++twice;
        });
        monitor.setActived(true);
        auto start = Clock::now();
        Burst burst = dropBurst(folder);
        // Runs the event loop until 1,100 names are reported or 60 s pass.
        loop.runUntil([&] { return reported.size() >= expected; }, std::chrono::seconds(60));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        lost += static_cast<long>(expected) - static_cast<long>(reported.size());
        if (auto it = reported.find(burst.lastPath); it != reported.end())
            latencyMs += std::chrono::duration<double, std::milli>(it->second - burst.lastClose).count();
        // The monitor is deactivated before its folder is removed.
        monitor.setActived(false);
        fs::remove_all(folder);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["twice"] = static_cast<double>(twice);
    state.counters["last_close_to_report_ms"] = latencyMs / n;
}
BENCHMARK(BM_BurstReportedByMonitor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/// 40,000 files while the main thread is busy elsewhere (a long conversion that lets no message
/// in): the monitor cannot hand anything over meanwhile and the kernel's queue overflows; the
/// files must all be converted anyway, each once.
void BM_BigBurstWhileMainThreadBusy(benchmark::State& state) {
    long lost = 0, twice = 0;
    double latencyMs = 0;
    for (auto _ : state) {
        Rig rig;
        auto start = Clock::now();
        Burst burst;
        // The files are written from a second thread, and join blocks the main thread until all
        // 40,000 are closed. No event can be handled during the burst.
        std::thread dropper([&] { burst = dropBigBurst(rig.in); });
        dropper.join();  // the main thread takes no message until the burst is over
        // A longer limit than the small burst's 60 s, since everything that queued up must be
        // worked through after the join.
        rig.convertUntil(BigBurstFiles, std::chrono::seconds(300));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        lost += BigBurstFiles - static_cast<long>(rig.engine.started.size());
        twice += rig.engine.twice;
        if (auto it = rig.engine.started.find(burst.lastPath); it != rig.engine.started.end())
            latencyMs += std::chrono::duration<double, std::milli>(it->second - burst.lastClose).count();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["files"] = BigBurstFiles;
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["twice"] = static_cast<double>(twice);
    state.counters["last_close_to_convert_ms"] = latencyMs / n;
}
BENCHMARK(BM_BigBurstWhileMainThreadBusy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IdleMonitor(benchmark::State& state) {
    Rig rig;
    // Twenty two-level folders are added after the Rig has started watching, and the watch is
    // restarted so it begins on the tree with them in place.
    for (int i = 0; i < 20; ++i) fs::create_directories(rig.in + "sub" + std::to_string(i) + "/deeper");
    rig.runtime.StopAllWatches();
    rig.runtime.StartWatch();
    // Gives the restarted watch time for its first pass before any wakeups are counted.
    rig.loop.waitForWork(std::chrono::milliseconds(100));  // the new thread's first pass
    long wakeups = 0;
    for (auto _ : state) {
        // Only other threads' voluntary switches are counted, across a 500 ms wait on the main
        // thread.
        long before = otherThreadWakeups();
        rig.loop.waitForWork(std::chrono::milliseconds(500));
        wakeups += otherThreadWakeups() - before;
    }
    // Multiplying by 2 turns counts per 500 ms into counts per second, and kAvgIterations averages
    // over iterations. Wakeups of 6 and 4 give 10 * 2 / 2 = 10 per second.
    state.counters["wakeups_per_s"] = benchmark::Counter(static_cast<double>(wakeups) * 2, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleMonitor)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) {
    // --drop and --drop-big need exactly one folder argument; any other command line is handed to
    // the benchmark library.
    if (argc == 3 && (std::strcmp(argv[1], "--drop") == 0 || std::strcmp(argv[1], "--drop-big") == 0)) {
        std::string folder = argv[2];
        // The drop functions join names directly onto the folder, so a trailing slash is added
        // when missing.
        if (folder.back() != '/') folder += '/';
        auto burst = std::strcmp(argv[1], "--drop") == 0 ? pictavo::dropBurst(folder) : pictavo::dropBigBurst(folder);
        // Prints the steady-clock time since its epoch. The number is only comparable with
        // steady-clock readings taken on the same machine.
        std::printf("%lld %s\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               burst.lastClose.time_since_epoch())
                                               .count()),
                    burst.lastPath.c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
