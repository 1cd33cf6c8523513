#include "shell/command_line_run.h"

#include "common/translate.h"
#include "common/date_locale.h"
#include "common/locks.h"
#include "common/text_file.h"
#include "engine/conversion_request.h"
#include "jobs/command_line.h"
#include "jobs/manual_list.h"
#include "shell/language.h"
#include "shell/run_core.h"
#include "shell/settings.h"
#include "shell/shutdown_signals.h"

#include <optional>

namespace pictavo::shell {

int runCommandLineProgram(const std::vector<std::string>& arguments, RunParts& parts, EventLoop* signalLoop) {
    // Taken before any file of the state folder is touched, held until the last step of shutdown.
    FileLock commandLineLock = FileLock::acquire(parts.commandLineLock, FileLock::Mode::Exclusive);
    FileLock folderWatchLock = FileLock::acquire(parts.folderWatchLock, FileLock::Mode::Shared);
    // Only now: a run still waiting for its turn has nothing to save and may simply die.
    std::optional<ShutdownSignals> signals;
    if (signalLoop) signals.emplace(*signalLoop);

    RunCore core(parts, parts.pump);
    jobs::JobEnvironment& env = core.env;
    jobs::ManualList list({.prompt = parts.prompt, .formatModifyTime = [locale = systemDateTimeLocale()](TimePoint when) {
                               return jobs::ModifyTimeText(when, locale);
                           }});
    jobs::BatchRunner runner(env, list, parts.finder);
    runner.progress = parts.progress;

    runner.formatTableFailed = !core.buildFormatTable().empty();
    Settings settings = core.openSettings({.switchLanguage = [](const std::string& code) { UseInterfaceLanguage(code); },
                                           .startAllWatches = {}});
    settings.LoadSettings();

    jobs::CommandLineServices services{
        .openHelp = parts.openHelp,
        .readExcludeWordsFile = [](const std::string& path) { return readTextFileSkippingBom(path); },
        .environment = parts.environment};
    jobs::RunCommandLine(arguments, env, list, runner, services);
    if (parts.pump.shuttingDown())
        core.log.LogError(common::Tr("Error, the run was interrupted; the files not converted yet are left as they are"));

    // Shutdown in its fixed order (finishRun); the locks go last.
    const int exitCode = finishRun(core, settings, parts.converter);
    folderWatchLock.release();
    commandLineLock.release();
    return exitCode;
}

}  // namespace pictavo::shell
