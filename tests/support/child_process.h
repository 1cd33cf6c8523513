#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace pictavo::test {

/// A program built into the runtime folder (PICTAVO_RUNTIME_DIR, set by CMake for every test).
std::string runtimeBinary(const std::string& name);

/// Runs a shell command line; its exit code (-1 when it did not exit).
int runShell(const std::string& command);

/// The child's exit code, or -1 when it did not exit normally within limit (it is killed then).
int waitExit(pid_t child, std::chrono::milliseconds limit);

}  // namespace pictavo::test
