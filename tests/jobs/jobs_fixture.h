/*
 * A file finder that lists a real folder, and a gtest fixture that builds one conversion
 * environment around a fake converter, a manual list and a batch runner. The fixture's members are
 * built in declaration order, so each can use those above it: the log reads the state folder and
 * options, the environment bundles them, and the runner takes the environment, list and finder.
 * Each test runs with the work folder as the current directory, restored afterwards.
 */
#pragma once

#include "common/console_ui.h"
#include "common/mask_match.h"
#include "jobs/batch_runner.h"
#include "jobs/command_line.h"
#include "jobs/discovery_file_finder.h"
#include "jobs/manual_list.h"
#include "jobs/single_file_job.h"

#include "job_test_support.h"
#include "support/fake_converter.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <gtest/gtest.h>

namespace pictavo::test {

/// Lists a folder (and its sub-folders) by masks, as name patterns, sorted.
class SimpleFinder : public jobs::FileFinder {
public:
    // Gathers the matching regular files first and sorts them by full path, so the callback sees
    // the same order on any file system. The callback may set its flag to stop, and the count
    // returned includes the file it stopped on. A folder that cannot be opened sets ec and gives
    // an empty walk, so the result is 0.
    int Find(const jobs::FolderSearch& search,
             const std::function<void(const std::string&, bool&)>& found) override {
        namespace fs = std::filesystem;
        std::vector<std::string> files;
        std::error_code ec;
        auto consider = [&](const fs::directory_entry& entry) {
            if (!entry.is_regular_file()) return;
            std::string name = entry.path().filename().string();
            for (const std::string& mask : search.masks) {
                if (Mask(mask, Mask::Syntax::NamePattern).matches(name)) {
                    files.push_back(entry.path().string());
                    // One matching mask is enough; the break keeps a file from being added once
                    // per mask.
                    break;
                }
            }
        };
        if (search.recurse) {
            for (auto& e : fs::recursive_directory_iterator(search.directory, ec)) consider(e);
        } else {
            for (auto& e : fs::directory_iterator(search.directory, ec)) consider(e);
        }
        std::sort(files.begin(), files.end());
        int count = 0;
        for (const auto& f : files) {
            bool stop = false;
            ++count;
            found(f, stop);
            if (stop) break;
        }
        return count;
    }
    // Splits the words at ';', CR or LF and looks for each nonempty one anywhere in the text with
    // fnmatch, so wildcards in a word still work: "old;tmp" against "deck-old.ppt" tries "*old*"
    // and returns true.
    bool MatchesExcludeWords(const std::string& text, const std::string& words) override {
        size_t start = 0;
        // The "<=" lets an empty last piece after a trailing separator be read and skipped; empty
        // words give one empty piece and the answer false.
        while (start <= words.size()) {
            size_t end = words.find_first_of(";\r\n", start);
            if (end == std::string::npos) end = words.size();
            std::string word = words.substr(start, end - start);
            if (!word.empty() && fnmatch(("*" + word + "*").c_str(), text.c_str(), 0) == 0) return true;
            start = end + 1;
        }
        return false;
    }
};

/// A complete set of job collaborators over a temporary state folder.
struct JobsFixture : ::testing::Test {
    TempDir state;
    TempDir work;
    FixedClock clock{2024, 12, 13, 9, 5, 7};
    RecordingPrompt prompt;
    ConsolePump pump;
    jobs::OptionState options;
    // Needs state, options, clock and prompt already built, which their earlier declarations
    // ensure.
    jobs::ConversionLog log{state.path(), options.flags.createLogFile, clock, prompt};
    FakeConverter engine;
    engine::FormatTable formats = [] {
        engine::FormatTable table;
        engine::BuildFormatTable(table);
        return table;
    }();
    jobs::JobEnvironment env{options,
                             formats,
                             log,
                             engine,
                             pump,
                             prompt,
                             clock,
                             {},
                             {},
                             {}};
    // Every row's type text is "type", whatever the path.
    jobs::ManualList list{{prompt, [](const std::string&) { return std::string("type"); }, {}}};
    SimpleFinder finder;
    jobs::BatchRunner runner{env, list, finder};
    // Taken at construction, before SetUp changes the current directory, so TearDown can return to
    // it.
    std::filesystem::path previous = std::filesystem::current_path();

    void SetUp() override { std::filesystem::current_path(work.path()); }
    void TearDown() override { std::filesystem::current_path(previous); }

    // The source of each call made on the fake converter, in call order.
    std::vector<std::string> sources() const {
        std::vector<std::string> result;
        for (const auto& c : engine.calls) result.push_back(c.source);
        return result;
    }
};

}  // namespace pictavo::test
