// Capturing a child's output: RunAndCapture (argument vector, two pipes polled) against popen
// (one pipe, read until its end) running the same command; and how soon the dialog watchdog
// answers a dialog that blocks its caller.

#include "engine/run_and_capture.h"
#include "engine/send_key_thread.h"
#include "support/fake_window_system.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace pictavo;

const char* Command = "seq 1 20000";

void BM_RunAndCapture(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = engine::RunAndCapture({"/bin/sh", "-c", Command});
        benchmark::DoNotOptimize(out);
        if (out.size() < 100000) state.SkipWithError("short output");
    }
}
BENCHMARK(BM_RunAndCapture)->Unit(benchmark::kMillisecond);

void BM_Popen(benchmark::State& state) {
    for (auto _ : state) {
        std::string out;
        FILE* pipe = ::popen(Command, "r");
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
        benchmark::DoNotOptimize(out);
        if (out.size() < 100000) state.SkipWithError("short output");
    }
}
BENCHMARK(BM_Popen)->Unit(benchmark::kMillisecond);

/// From the dialog's appearance to its answer; the watchdog looks once every 50 ms.
void BM_WatchdogAnswer(benchmark::State& state) {
    test::FakeWindowSystem windows;
    test::FakeProcessTable processes({{1, "soffice.bin"}});
    const engine::WindowId office = windows.addTopLevel("Impress", "SALFRAME", engine::NoWindow, 1);
    for (auto _ : state) {
        engine::TThreadSendKey watchdog(windows, processes);
        watchdog.Arm("", "32770", "soffice", "", "button#2", 60000);
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = windows.showDialog(office, {"OK", "Cancel"}, std::chrono::seconds(10));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        watchdog.Disarm();
        if (answer != "Cancel") state.SkipWithError("dialog not answered");
    }
}
BENCHMARK(BM_WatchdogAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
