#pragma once

#include "common/clock.h"
#include "common/ui_host.h"
#include "jobs/batch_runner.h"
#include "jobs/conversion_log.h"
#include "jobs/job_environment.h"

#include <functional>
#include <string>
#include <vector>

namespace pictavo::shell {

enum class RunMode { Interactive, TrayOnly, CommandLine, AutomationStart };

/// The mode an argument list asks for, and the count of arguments other than "/min" and "-Embedding".
struct RunModeDecision {
    RunMode mode = RunMode::Interactive;
    int effectiveCount = 0;
    bool trayIcon = false;
};
RunModeDecision decideRunMode(const std::vector<std::string>& arguments);

/// What a command-line run is made of; the executable supplies the real parts, tests their fakes.
struct CommandLineRunParts {
    jobs::Converter& converter;
    jobs::FileFinder& finder;
    UserPrompt& prompt;
    MessagePump& pump;
    const Clock& clock;
    /// Where logged lines are shown; none when null.
    jobs::LogView* view = nullptr;
    /// Opens the FAQ section of the help file.
    std::function<void()> openHelp;
    /// The state folder with its trailing "/": set.ini and the logs.
    std::string stateFolder;
    std::string commandLineLock;
    std::string folderWatchLock;
    /// The autostart entry and the executable it starts.
    std::string autostartEntry;
    std::string executable;
};

/// Highest exit code a process can report; more errors than this still read as failure.
inline constexpr int MaxExitCode = 255;

/// Runs the program in command-line mode from start-up to shutdown and returns the exit code:
/// the number of recorded errors, at most MaxExitCode. Runs wait for one another.
int runCommandLineProgram(const std::vector<std::string>& arguments, CommandLineRunParts& parts);

}  // namespace pictavo::shell
