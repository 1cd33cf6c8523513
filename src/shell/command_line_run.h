#pragma once

#include "common/event_loop.h"
#include "shell/run_parts.h"

#include <string>
#include <vector>

namespace pictavo::shell {

/// Runs the program in command-line mode from start-up to shutdown and returns the exit code:
/// the number of recorded errors, at most MaxExitCode. Runs wait for one another.
/// With signalLoop (the loop that is parts.pump), SIGTERM and SIGINT, once the run holds its locks,
/// end the batch after the file under way; the interruption then counts as one more error.
int runCommandLineProgram(const std::vector<std::string>& arguments, RunParts& parts,
                          EventLoop* signalLoop = nullptr);

}  // namespace pictavo::shell
