/*
 * Builds one real job stack around a fake converter, a fake prompt and a fixed clock. The stack is
 * the option state, conversion log, environment, and a batch runner with its manual list and file
 * finder. Each test runs with the working folder switched to a fresh temporary folder, and
 * TearDown restores the previous one.
 */
#pragma once

#include "common/console_ui.h"
#include "jobs/batch_runner.h"
#include "jobs/command_line.h"
#include "jobs/discovery_file_finder.h"
#include "jobs/manual_list.h"
#include "jobs/single_file_job.h"

#include "support/fake_converter.h"
#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace pictavo::test {

/// A complete set of job collaborators over a temporary state folder.
struct JobsFixture : ::testing::Test {
    TempDir state;
    TempDir work;
    FixedClock clock{2024, 12, 13, 9, 5, 7};
    FakeUserPrompt prompt;
    ConsolePump pump;
    jobs::OptionState options;
    // Members are built in declaration order, so everything that log, env and runner refer to is
    // declared above them. Moving a member below its user would hand the user an unbuilt object.
    jobs::ConversionLog log{state.path(), options.flags.createLogFile, clock, prompt};
    FakeConverter engine;
    engine::FormatTable formats = [] {
        engine::FormatTable table;
        engine::BuildFormatTable(table);
        return table;
    }();
    jobs::JobEnvironment env{.options = options,
                             .formats = formats,
                             .log = log,
                             .converter = engine,
                             .pump = pump,
                             .prompt = prompt,
                             .clock = clock};
    // The callback returns "type" for whatever string it is given.
    jobs::ManualList list{{prompt, [](const std::string&) { return std::string("type"); }, {}}};
    jobs::DiscoveryFileFinder finder{&pump};
    jobs::BatchRunner runner{env, list, finder};
    // Captured at construction, before SetUp changes the working folder, so TearDown can put it
    // back.
    std::filesystem::path previous = std::filesystem::current_path();

    void SetUp() override { std::filesystem::current_path(work.path()); }
    void TearDown() override { std::filesystem::current_path(previous); }

    // Returns the source of each converter call, in call order.
    std::vector<std::string> sources() const {
        std::vector<std::string> result;
        for (const auto& c : engine.calls) result.push_back(c.source);
        return result;
    }
};

}  // namespace pictavo::test
