// A batch through two real offices at once writes what one office writes, and logs it in the same order.

#include "common/console_ui.h"
#include "jobs/batch_runner.h"
#include "jobs/discovery_file_finder.h"
#include "jobs/driver_converter.h"
#include "jobs/manual_list.h"
#include "jobs/pooled_job.h"
#include "office/impress_server.h"
#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

/// Every file under folder by its path below it, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& folder) {
    // Keys are paths relative to folder, so two destination folders can be compared file by file
    // under the same names.
    std::map<std::string, std::string> files;
    // The walk is recursive; only regular files are read, so directories never become keys.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = test::readFile(entry.path().string());
    return files;
}

// The same decks go through one batch with one office and again with two; the day log lines and
// the .jpg pictures of both runs must match.
TEST(ParallelOfficeBatch, TwoOfficesWriteTheSamePicturesAndLogLinesAsOne) {
    PICTAVO_REQUIRE_FIXTURES();
    test::TempDir dir;
    ::setenv("PICTAVO_OFFICE_PIPE", ("pictavo-test-pool-" + std::to_string(getpid())).c_str(), 1);
    ::setenv("PICTAVO_OFFICE_PROFILE", (dir.path() + "profiles").c_str(), 1);
    // The server is registered only after the environment names a pipe and profile that belong to
    // this test process alone.
    automation::ServerRegistry registry;
    office::registerImpressServer(registry);
    for (const char* deck : {"poi-sampleshow.ppt", "poi-backgrounds.pptx", "poi-incorrect-slide-order.ppt"})
        fs::copy_file(test::fixturesDir() + deck, dir.folder("in") + deck);

    // A fixed clock makes both runs stamp the same date and time into their log lines.
    test::FixedClock clock{2024, 12, 13, 9, 5, 7};
    test::FakeUserPrompt prompt;
    ConsolePump pump;
    jobs::DriverConverterFactory offices(registry, prompt);
    jobs::DiscoveryFileFinder finder{&pump};
    // One run per count, each with its own state and destination folder; the log lines are
    // compared with that folder's name taken out.
    auto run = [&](int count) {
        // "n1" or "n2", used for both the destination folder and the state folder of this run.
        const std::string name = "n" + std::to_string(count);
        jobs::OptionState options;
        // The office count is the only setting that differs between the two runs.
        options.parallelConversions = count;
        engine::FormatTable formats;
        engine::BuildFormatTable(formats);
        // A separate state folder gives each run its own day log, holding only that run's lines.
        jobs::ConversionLog log{dir.folder(name + "-state"), options.flags.createLogFile, clock, prompt};
        jobs::DriverConverter converter(registry, pump, prompt);
        jobs::JobEnvironment env{.options = options,
                                 .formats = formats,
                                 .log = log,
                                 .converter = converter,
                                 .pump = pump,
                                 .prompt = prompt,
                                 .clock = clock,
                                 .converterFactory = &offices};
        // The list's name lookup answers "type" for any input.
        jobs::ManualList list{{prompt, [](const std::string&) { return std::string("type"); }, {}}};
        jobs::BatchRunner runner{env, list, finder};
        const std::string out = dir.folder(name);
        // One enabled row: the input folder with the mask *.ppt, written to this run's own folder.
        list.AddManualRow(true, dir.path() + "in", {false, {"*.ppt"}, ""}, jobs::ParseDestinationRule(out));
        EXPECT_TRUE(runner.RunBatch());
        EXPECT_TRUE(log.ErrorList().empty()) << log.ErrorList().front();
        // The pool and then the converter's own host are released inside the run, before the
        // second run begins.
        jobs::ReleasePool(env);
        converter.ReleaseHost();
        std::vector<std::string> lines;
        for (std::string line : log.DayLog()) {
            // Every occurrence in a line, however many there are, becomes "OUT/", so lines naming
            // n1 and n2 compare equal.
            for (size_t at; (at = line.find(out)) != std::string::npos;) line.replace(at, out.size(), "OUT/");
            lines.push_back(line);
        }
        return lines;
    };

    const std::vector<std::string> one = run(1);
    const std::vector<std::string> two = run(2);
    // One line per deck is expected, so a run that logged nothing cannot pass by matching another
    // empty run.
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(two, one);
    const auto picturesOfOne = filesUnder(dir.path() + "n1");
    const auto picturesOfTwo = filesUnder(dir.path() + "n2");
    int pictures = 0;
    // Every picture of the one-office run must have a byte-identical twin under the same relative
    // path in the two-office run.
    for (const auto& [file, bytes] : picturesOfOne) {
        // The result files name their own destination; the pictures must match byte for byte.
        if (!file.ends_with(".jpg")) continue;
        ++pictures;
        auto other = picturesOfTwo.find(file);
        ASSERT_NE(other, picturesOfTwo.end()) << file;
        EXPECT_TRUE(other->second == bytes) << file << " differs";
    }
    // Nine pictures across the three decks; the count keeps the loop from passing when no .jpg was
    // found at all.
    EXPECT_EQ(pictures, 2 + 4 + 3);
    // Equal file counts show that the two-office run wrote no extra files.
    EXPECT_EQ(picturesOfTwo.size(), picturesOfOne.size());
}

}  // namespace
}  // namespace pictavo
