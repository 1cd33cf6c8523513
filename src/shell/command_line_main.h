#pragma once

#include "common/event_loop.h"
#include "engine/automation.h"
#include "jobs/job_environment.h"

#include <string>
#include <vector>

namespace pictavo::shell {

/// Usage text of --help: the switches, examples and the exit code.
std::string usageText();

/// Runs a command line in this process with the console as its user interface: message boxes on
/// standard error, log lines on standard output, the state folder and the per-user locks; SIGTERM
/// and SIGINT ask loop to end the run after the files under way. Returns the exit code. With
/// converterFactory, several documents convert at once ("/j:", "Parallel Conversions").
int commandLineMain(const std::vector<std::string>& arguments, jobs::Converter& converter, EventLoop& loop,
                    jobs::ConverterFactory* converterFactory = nullptr);

/// The same with the conversion driver over the presentation program registered in registry.
int commandLineMain(const std::vector<std::string>& arguments, const automation::ServerRegistry& registry);

/// "/min" without a display: the watches run until SIGTERM or SIGINT.
int trayOnlyMain(const automation::ServerRegistry& registry);

}  // namespace pictavo::shell
