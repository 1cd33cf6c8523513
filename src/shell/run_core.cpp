/*
 * Holds the state every run mode shares and takes it down at the end. The constructor wires the
 * day log and the job environment onto the core's own members, and finishRun performs the last
 * shutdown steps in a fixed order.
 */
#include "shell/run_core.h"

#include "common/date_locale.h"
#include "common/file_in_use.h"
#include "common/trash.h"
#include "jobs/pooled_job.h"
#include "shell/settings.h"

#include <algorithm>
#include <exception>

namespace pictavo::shell {

// log reads options.flags.createLogFile and env binds references to options, formats and log, so
// this relies on those members being declared before the ones that use them.
RunCore::RunCore(const RunParts& parts, MessagePump& pump)
    : log(parts.stateFolder, options.flags.createLogFile, parts.clock, parts.prompt, parts.view),
      env{.options = options,
          .formats = formats,
          .log = log,
          .converter = parts.converter,
          .pump = pump,
          .prompt = parts.prompt,
          .clock = parts.clock,
          .expandPattern = jobs::patternExpander(systemDateTimeLocale()),
          .fileInUse = [](const std::string& path) { return FileInUse(path); },
          .converterFactory = parts.converterFactory,
          .moveToTrash = [](const std::string& path) { return MoveToExistingTrash(path); }},
      parts_(parts) {
    log.obeyStopRequests(pump);
    log.LoadDayLog();
}

std::string RunCore::buildFormatTable() {
    std::string error = engine::BuildFormatTable(formats);
    if (!error.empty()) log.LogError(error);
    return error;
}

// stateFolder ends with "/", so the path is that folder followed by set.ini.
Settings RunCore::openSettings(Settings::Hooks hooks) {
    return Settings(parts_.stateFolder + SettingsFileName, env, Autostart(parts_.autostartEntry, parts_.executable),
                    std::move(hooks));
}

int finishRun(RunCore& core, Settings& settings, jobs::Converter& converter) {
    if (!core.options.language.empty()) {
        try {
            settings.setLanguage(core.options.language);
        } catch (const std::exception&) {
            // The language was stored at start; a refused rewrite changes nothing.
        }
    }
    // The error count is read after these three steps, so errors they record are counted too; 300
    // errors, for example, yield 255.
    jobs::ReleasePool(core.env);
    converter.ReleaseHost();
    core.log.SaveLogs();
    // Nothing is left to flush: every settings write reached set.ini when it was made.
    const size_t errors = core.log.ErrorList().size();
    return static_cast<int>(std::min<size_t>(errors, MaxExitCode));
}

}  // namespace pictavo::shell
