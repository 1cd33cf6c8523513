#pragma once

#include <string>
#include <vector>

namespace pictavo {
class MessagePump;
}

namespace pictavo::engine {

/// Runs a program from its argument vector (argv[0] is the program; found on PATH when it has
/// no "/"), never through a shell, with no standard input, in the current folder and
/// environment. Returns what it wrote to standard output and standard error as it arrived,
/// line ends as CR LF; or, when it cannot be started,
/// "can not run \"<command line>\", <system message>".
/// Pending messages are processed while it runs; a shutdown stops the wait. A pipe that
/// cannot be created raises std::system_error.
std::string RunAndCapture(const std::vector<std::string>& argv, MessagePump* pump = nullptr);

/// The argument vector as one command line: each argument in double quotes, single blanks between.
std::string CommandLineText(const std::vector<std::string>& argv);

/// Every CR LF made LF, then every LF made CR LF.
std::string NormaliseLineEnds(std::string text);

}  // namespace pictavo::engine
