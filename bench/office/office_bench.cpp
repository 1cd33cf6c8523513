// Decks to JPG pictures through one warm office, driven through the automation interface as
// the engine drives it: Open, SaveAs 19 (BMP per slide), Close, then JPEG encoding.
//
//   office_bench [--decks LIST]   LIST: a file with one deck path per line (default: the first
//                                 20 fixtures that open)
//
// Counters: the office start (once), and per slide the time spent opening and closing, in
// SaveAs (the office rendering and writing the BMP), writing that many BMP bytes ourselves (an
// estimate of the write share of SaveAs), and reading the BMP and encoding it as JPEG at the
// same size (the engine's BMP reader and JPEG writer).

#include "engine/bmp_reader.h"
#include "engine/jpeg_writer.h"
#include "office/impress_server.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using automation::NamedArg;
using automation::ObjectPtr;
using Clock = std::chrono::steady_clock;

std::string deckList;

std::vector<std::string> decks() {
    std::vector<std::string> result;
    std::string line;
    if (!deckList.empty()) {
        std::ifstream in(deckList);
        while (std::getline(in, line))
            if (!line.empty()) result.push_back(line);
        return result;
    }
    const std::string fixtures = test::fixturesDir();
    std::ifstream in(fixtures + "EXPECTED.tsv");
    std::getline(in, line);
    while (std::getline(in, line) && result.size() < 20) {
        std::stringstream ss(line);
        std::string file, opens;
        std::getline(ss, file, '\t');
        std::getline(ss, opens, '\t');
        if (opens == "yes") result.push_back(fixtures + file);
    }
    return result;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_DecksToJpgWarmOffice(benchmark::State& state) {
    const auto list = decks();
    test::TempDir work;
    office::OfficeSettings settings = office::officeSettingsFromEnvironment();
    settings.ownPipe = "pictavo-bench-" + std::to_string(getpid());
    settings.profileRoot = work.path() + "profiles";
    office::ImpressServer server(settings);
    // A first start creates the profile; the measured start is that of a configured office, as
    // every later run of the program meets it.
    server.create()->call("Quit");

    for (auto _ : state) {
        double start = 0, open = 0, saveAs = 0, write = 0, encode = 0;
        std::int64_t slides = 0, bytes = 0;
        auto t0 = Clock::now();
        ObjectPtr app = server.create();
        start = seconds(Clock::now() - t0);
        int n = 0;
        for (const auto& deck : list) {
            const std::string dest = work.path() + "out" + std::to_string(n++) + ".jpg";
            auto t = Clock::now();
            ObjectPtr p = app->get("Presentations").toObject()->call(
                "Open", {}, {NamedArg{"FileName", deck}, NamedArg{"WithWindow", false}, NamedArg{"ReadOnly", true}})
                              .toObject();
            open += seconds(Clock::now() - t);
            t = Clock::now();
            p->call("SaveAs", {}, {NamedArg{"FileName", dest}, NamedArg{"FileFormat", 19}});
            saveAs += seconds(Clock::now() - t);
            t = Clock::now();
            p->call("Close");
            open += seconds(Clock::now() - t);

            const std::string folder = dest.substr(0, dest.size() - 4);
            std::vector<std::string> bmps;
            for (int i = 1; fs::exists(folder + "/Slide" + std::to_string(i) + ".bmp"); ++i)
                bmps.push_back(folder + "/Slide" + std::to_string(i) + ".bmp");
            slides += static_cast<std::int64_t>(bmps.size());

            // What writing these bytes costs us, as a stand-in for the office's write share.
            t = Clock::now();
            for (const auto& b : bmps) {
                std::ifstream in(b, std::ios::binary);
                std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                bytes += static_cast<std::int64_t>(data.size());
                std::ofstream(b + ".copy", std::ios::binary) << data;
                fs::remove(b + ".copy");
            }
            write += seconds(Clock::now() - t);

            t = Clock::now();
            for (const auto& b : bmps) {
                engine::writeJpegFile(engine::readBmpFile(b), b.substr(0, b.size() - 4) + ".jpg", 90);
                fs::remove(b);
            }
            encode += seconds(Clock::now() - t);
        }
        app->call("Quit");
        state.counters["decks"] = static_cast<double>(list.size());
        state.counters["slides"] = static_cast<double>(slides);
        state.counters["start_s"] = start;
        state.counters["total_s"] = seconds(Clock::now() - t0);
        state.counters["open_close_ms_per_slide"] = 1000 * open / std::max<std::int64_t>(1, slides);
        state.counters["saveas_ms_per_slide"] = 1000 * saveAs / std::max<std::int64_t>(1, slides);
        state.counters["write_estimate_ms_per_slide"] = 1000 * write / std::max<std::int64_t>(1, slides);
        state.counters["jpeg_ms_per_slide"] = 1000 * encode / std::max<std::int64_t>(1, slides);
        state.counters["bmp_mb"] = static_cast<double>(bytes) / 1e6;
    }
}
BENCHMARK(BM_DecksToJpgWarmOffice)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--decks") == 0) {
            pictavo::deckList = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
