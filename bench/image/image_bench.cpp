// In-process cost of converting one exported 1920 x 1080 slide.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_picture.h"
#include "engine/image_output.h"

namespace {

const std::string& sourceBmp() {
    // The BMP is written once, on the first call from any benchmark. Every benchmark afterwards
    // reuses that path and overwrites the same .jpg or .gif beside it.
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/pictavo-image-bench.bmp";
        pictavo::bench::writeBenchBmp(p, 1920, 1080);
        return p;
    }();
    return path;
}

void JpegSameSize(benchmark::State& state) {
    // sourceBmp() is first called inside the timed loop, so the one-time BMP write falls into the
    // first iteration of whichever benchmark runs first.
    for (auto _ : state) pictavo::engine::SaveAsJpeg(sourceBmp(), sourceBmp() + ".jpg", -100, -100, true, 90);
}
void JpegHalfKeepAspect(benchmark::State& state) {
    for (auto _ : state) pictavo::engine::SaveAsJpeg(sourceBmp(), sourceBmp() + ".jpg", -50, 0, true, 90);
}
void JpegDoubleKeepAspect(benchmark::State& state) {
    for (auto _ : state) pictavo::engine::SaveAsJpeg(sourceBmp(), sourceBmp() + ".jpg", -200, 0, true, 90);
}
void GifSameSize(benchmark::State& state) {
    for (auto _ : state) pictavo::engine::SaveAsGif(sourceBmp(), sourceBmp() + ".gif", -100, -100, true);
}

// Benchmarks run in registration order, so JpegSameSize is the one whose first iteration absorbs
// the BMP write.
BENCHMARK(JpegSameSize)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegHalfKeepAspect)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegDoubleKeepAspect)->Unit(benchmark::kMillisecond);
BENCHMARK(GifSameSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
