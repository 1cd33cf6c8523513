#pragma once

#include "common/clock.h"
#include "common/ui_host.h"
#include "jobs/batch_runner.h"
#include "jobs/conversion_log.h"
#include "jobs/job_environment.h"
#include "jobs/shard.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace pictavo::shell {

/// What a run without a window is made of (the command line and "/min" without a display); the
/// executable supplies the real parts, tests their fakes.
struct RunParts {
    jobs::Converter& converter;
    jobs::FileFinder& finder;
    UserPrompt& prompt;
    MessagePump& pump;
    const Clock& clock;
    /// Where logged lines are shown; none when null.
    jobs::LogView* view = nullptr;
    /// Opens the FAQ section of the help file.
    std::function<void()> openHelp{};
    /// The state folder with its trailing "/": set.ini and the logs.
    std::string stateFolder{};
    std::string commandLineLock{};
    std::string folderWatchLock{};
    /// The autostart entry and the executable it starts.
    std::string autostartEntry{};
    std::string executable{};
    /// Makes the offices of documents converted side by side; none: one at a time.
    jobs::ConverterFactory* converterFactory = nullptr;
    /// Follows the files of a command-line run (a terminal's progress line); none when null.
    jobs::BatchProgress* progress = nullptr;
    /// The environment "--shard auto" reads.
    common::EnvironmentLookup environment = [](const char* name) -> const char* { return std::getenv(name); };
};

/// Highest exit code a process can report; more errors than this still read as failure.
inline constexpr int MaxExitCode = 255;

}  // namespace pictavo::shell
