#pragma once

#include "engine/conversion_request.h"
#include "jobs/conversion_log.h"
#include "jobs/job_environment.h"
#include "jobs/option_state.h"
#include "shell/run_parts.h"

namespace pictavo::shell {

class Settings;

/// What every run mode holds from start-up to shutdown: the option state, the format table, the
/// day log (loaded) and the job environment over them.
struct RunCore {
    RunCore(RunParts& parts, MessagePump& pump);
    RunCore(const RunCore&) = delete;
    RunCore& operator=(const RunCore&) = delete;

    jobs::OptionState options;
    engine::FormatTable formats;
    jobs::ConversionLog log;
    jobs::JobEnvironment env;
};

/// The last steps of shutdown, once the watches are down: language stored, host released, logs
/// saved. Returns the exit code: the error count, at most MaxExitCode.
int finishRun(RunCore& core, Settings& settings, jobs::Converter& converter);

}  // namespace pictavo::shell
