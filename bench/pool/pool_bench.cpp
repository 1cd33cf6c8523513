// A batch of decks to JPG pictures through the program's own batch runner with N offices at once,
// as a command-line run converts them (offices started on the first documents, start included).
//
//   pool_bench --decks LIST --jobs N      LIST: a file with one deck path per line
//
// Prints one JSON object: the wall time, the pictures written, and per slide the time the offices
// spent on documents (open, render, close), the time our threads spent writing the pictures (BMP
// read, JPEG encode), the time an office slot stood idle, waiting for its next document, and the
// time from the start (offices' start included) until the first deck's pictures were written.

#include "common/console_ui.h"
#include "jobs/batch_runner.h"
#include "jobs/discovery_file_finder.h"
#include "jobs/driver_converter.h"
#include "jobs/manual_list.h"
#include "jobs/pooled_job.h"
#include "office/impress_server.h"
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Time spent in the offices and in writing pictures, summed over every slot's threads.
struct Split {
    std::atomic<std::int64_t> officeNs{0};
    std::atomic<std::int64_t> encodeNs{0};
    /// From the start of the batch to the first deck's pictures written; -1 before.
    Clock::time_point start = Clock::now();
    std::atomic<std::int64_t> firstPicturesNs{-1};
};

std::int64_t since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

/// The real converter of a slot, timed.
class TimedConverter : public jobs::Converter {
public:
    TimedConverter(std::unique_ptr<jobs::Converter> inner, Split& split) : inner_(std::move(inner)), split_(split) {}
    void SetImageSettings(const engine::ImageSettings& s) override { inner_->SetImageSettings(s); }
    void SetRestartAfterDocuments(int documents) override { inner_->SetRestartAfterDocuments(documents); }
    bool EnsureHost(std::string& e) override { return inner_->EnsureHost(e); }
    /// One office at a time: the same two steps, on the calling thread.
    bool ConvertDocument(const std::string& s, const std::string& d, const std::string& f, const std::string& o,
                         std::string& e) override {
        return ExportDocument(s, d, f, o)(e);
    }
    void ReleaseHost() override { inner_->ReleaseHost(); }
    std::optional<std::string> HostVersion() override { return inner_->HostVersion(); }
    FinishStep ExportDocument(const std::string& s, const std::string& d, const std::string& f,
                              const std::string& o) override {
        auto t = Clock::now();
        FinishStep step = inner_->ExportDocument(s, d, f, o);
        split_.officeNs += since(t);
        return [this, step](std::string& e) {
            auto t2 = Clock::now();
            const bool ok = step(e);
            split_.encodeNs += since(t2);
            std::int64_t none = -1;
            if (ok) split_.firstPicturesNs.compare_exchange_strong(none, since(split_.start));
            return ok;
        };
    }

private:
    std::unique_ptr<jobs::Converter> inner_;
    Split& split_;
};

class TimedFactory : public jobs::ConverterFactory {
public:
    TimedFactory(jobs::ConverterFactory& inner, Split& split) : inner_(inner), split_(split) {}
    std::unique_ptr<jobs::Converter> makeConverter(int slot, MessagePump& pump) override {
        return std::make_unique<TimedConverter>(inner_.makeConverter(slot, pump), split_);
    }

private:
    jobs::ConverterFactory& inner_;
    Split& split_;
};

struct Result {
    double seconds = 0;
    int pictures = 0;
    int errors = 0;
};

Result runBatch(const std::vector<std::string>& decks, int jobs, const automation::ServerRegistry& registry,
                const std::string& out, Split& split) {
    ConsolePump pump;
    ConsolePrompt prompt(stderr);
    SystemClock clock;
    jobs::OptionState options;
    options.parallelConversions = jobs;
    options.flags.createLogFile = false;
    options.image.compressionQuality = 90;
    engine::FormatTable formats;
    engine::BuildFormatTable(formats);
    test::TempDir state;
    jobs::ConversionLog log{state.path(), options.flags.createLogFile, clock, prompt};
    TimedConverter converter(std::make_unique<jobs::DriverConverter>(registry, pump, prompt), split);
    jobs::DriverConverterFactory offices(registry, prompt);
    TimedFactory timed(offices, split);
    jobs::JobEnvironment env{.options = options,
                             .formats = formats,
                             .log = log,
                             .converter = converter,
                             .pump = pump,
                             .prompt = prompt,
                             .clock = clock,
                             .converterFactory = &timed};
    jobs::ManualList list{{prompt, [](const std::string&) { return std::string("deck"); }, {}}};
    jobs::DiscoveryFileFinder finder{&pump};
    jobs::BatchRunner runner{env, list, finder};
    for (const auto& deck : decks) list.AddManualRow(true, deck, {}, jobs::ParseDestinationRule(out));
    runner.prepareOnFirstFile = true;

    auto t0 = Clock::now();
    split.start = t0;
    runner.RunBatch();
    Result result;
    result.seconds = static_cast<double>(since(t0)) / 1e9;
    jobs::ReleasePool(env);
    converter.ReleaseHost();
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.path().extension() == ".jpg") ++result.pictures;
    result.errors = static_cast<int>(log.ErrorList().size());
    return result;
}

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) {
    using namespace pictavo;
    std::string deckList;
    int jobs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--decks") == 0) deckList = argv[i + 1];
        if (std::strcmp(argv[i], "--jobs") == 0) jobs = std::atoi(argv[i + 1]);
    }
    std::vector<std::string> decks;
    std::ifstream in(deckList);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) decks.push_back(line);
    if (decks.empty()) {
        std::fprintf(stderr, "pool_bench: no decks (--decks LIST)\n");
        return 1;
    }
    const int n = jobs::ParallelConversions(jobs);

    test::TempDir work;
    ::setenv("PICTAVO_OFFICE_PIPE", ("pictavo-bench-pool-" + std::to_string(getpid())).c_str(), 1);
    ::setenv("PICTAVO_OFFICE_PROFILE", (work.path() + "profiles").c_str(), 1);
    automation::ServerRegistry registry;
    office::registerImpressServer(registry);

    // Every office's profile is made by an untimed first run, as any later run of the program finds it.
    Split warmSplit;
    runBatch(std::vector<std::string>(decks.begin(), decks.begin() + std::min<size_t>(decks.size(), n)), n, registry,
             work.folder("warm"), warmSplit);

    Split split;
    const Result r = runBatch(decks, n, registry, work.folder("out"), split);
    const double slides = std::max(1, r.pictures);
    const double office = static_cast<double>(split.officeNs) / 1e6 / slides;
    const double encode = static_cast<double>(split.encodeNs) / 1e6 / slides;
    // Slot time: each office slot exists for the whole run; what it did not spend on a document it waited.
    const double waiting = std::max(0.0, r.seconds * 1000 * n / slides - office);
    std::printf("{\"jobs\": %d, \"decks\": %zu, \"pictures\": %d, \"errors\": %d, \"total_s\": %.3f, "
                "\"office_ms_per_slide\": %.2f, \"encode_ms_per_slide\": %.2f, \"slot_wait_ms_per_slide\": %.2f, "
                "\"first_pictures_s\": %.3f}\n",
                n, decks.size(), r.pictures, r.errors, r.seconds, office, encode, waiting,
                static_cast<double>(split.firstPicturesNs.load()) / 1e9);
    return r.errors == 0 ? 0 : 1;
}
