#include "shell/run_core.h"

#include "common/date_locale.h"
#include "common/file_in_use.h"
#include "jobs/pooled_job.h"
#include "shell/settings.h"

#include <algorithm>
#include <exception>

namespace pictavo::shell {

RunCore::RunCore(RunParts& parts, MessagePump& pump)
    : log(parts.stateFolder, options.flags.createLogFile, parts.clock, parts.prompt, parts.view),
      env{options,
          formats,
          log,
          parts.converter,
          pump,
          parts.prompt,
          parts.clock,
          jobs::patternExpander(systemDateTimeLocale()),
          [](const std::string& path) { return FileInUse(path); },
          {},
          parts.converterFactory,
          {}} {
    log.obeyStopRequests(pump);
    log.LoadDayLog();
}

int finishRun(RunCore& core, Settings& settings, jobs::Converter& converter) {
    if (!core.options.language.empty()) {
        try {
            settings.setLanguage(core.options.language);
        } catch (const std::exception&) {
            // The language was stored at start; a refused rewrite changes nothing.
        }
    }
    jobs::ReleasePool(core.env);
    converter.ReleaseHost();
    core.log.SaveLogs();
    // Nothing is left to flush: every settings write reached set.ini when it was made.
    const size_t errors = core.log.ErrorList().size();
    return static_cast<int>(std::min<size_t>(errors, MaxExitCode));
}

}  // namespace pictavo::shell
