#pragma once

#include "shell/run_parts.h"

#include <string>
#include <vector>

namespace pictavo::shell {

/// Runs the program in command-line mode from start-up to shutdown and returns the exit code:
/// the number of recorded errors, at most MaxExitCode. Runs wait for one another.
int runCommandLineProgram(const std::vector<std::string>& arguments, RunParts& parts);

}  // namespace pictavo::shell
