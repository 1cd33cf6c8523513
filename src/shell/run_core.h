#pragma once

#include "engine/conversion_request.h"
#include "jobs/conversion_log.h"
#include "jobs/job_environment.h"
#include "jobs/option_state.h"
#include "shell/run_parts.h"
#include "shell/settings.h"

#include <string>

namespace pictavo::shell {

/// What every run mode holds from start-up to shutdown: the option state, the format table, the
/// day log (loaded) and the job environment over them. Each mode builds one and adds what is its
/// own (the command line's batch, the watches, the window).
struct RunCore {
    RunCore(const RunParts& parts, MessagePump& pump);
    RunCore(const RunCore&) = delete;
    RunCore& operator=(const RunCore&) = delete;

    /// Fills the format table; its failure is logged and returned (empty when it was built).
    std::string buildFormatTable();
    /// The option store of the run: set.ini in the state folder, the autostart entry of the
    /// executable, applied to this core's environment.
    Settings openSettings(Settings::Hooks hooks);

    jobs::OptionState options;
    engine::FormatTable formats;
    jobs::ConversionLog log;
    jobs::JobEnvironment env;

private:
    const RunParts& parts_;
};

/// The last steps of shutdown, once the watches are down: language stored, host released, logs
/// saved. Returns the exit code: the error count, at most MaxExitCode.
int finishRun(RunCore& core, Settings& settings, jobs::Converter& converter);

}  // namespace pictavo::shell
