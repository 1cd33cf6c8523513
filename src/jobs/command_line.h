#pragma once

#include "jobs/batch_runner.h"
#include "jobs/job_environment.h"
#include "jobs/manual_list.h"
#include "jobs/shard.h"

#include <functional>
#include <string>
#include <vector>

namespace pictavo::jobs {

/// Selects the first format, then the one whose code equals the text when a code is given;
/// logs "Error, File Format %s do not exist!" and gives false when none does.
bool SelectFormatByCode(JobEnvironment& env, const std::string& code);

/// The folder (with its trailing "/", made absolute) and the file masks of a source argument: its
/// name split at ";" like every filter, unless the name is that of an existing file.
struct SourceArgument {
    std::string folder;
    std::vector<std::string> masks;
};
SourceArgument ParseSourceArgument(const std::string& argument);

/// Arguments that start-up interprets and the command line passes over.
bool isStartupSwitch(const std::string& argument);

/// What a command-line run needs besides the jobs.
struct CommandLineServices {
    /// Opens the FAQ section of the help file ("/?").
    std::function<void()> openHelp;
    /// Reads the exclude-words file whole, without its byte-order mark; throws std::exception.
    std::function<std::string(const std::string& path)> readExcludeWordsFile;
    /// The process environment, read by "--shard auto".
    common::EnvironmentLookup environment;
};

/// Sets the options from the switches, adds the one folder row and runs the batch.
void RunCommandLine(const std::vector<std::string>& arguments, JobEnvironment& env, ManualList& list,
                    BatchRunner& runner, const CommandLineServices& services);

}  // namespace pictavo::jobs
