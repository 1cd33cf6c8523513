#include "shell/tray_only_run.h"

#include "common/date_locale.h"
#include "common/file_in_use.h"
#include "common/locks.h"
#include "engine/conversion_request.h"
#include "shell/settings.h"
#include "watch/watch_loop.h"
#include "watch/watch_runtime.h"
#include "watch/watcher_ini.h"

#include <algorithm>
#include <exception>

namespace pictavo::shell {

int runTrayOnlyProgram(CommandLineRunParts& parts, EventLoop& loop) {
    watch::ShutdownSignals signals(loop);
    FileLock folderWatchLock = FileLock::acquire(parts.folderWatchLock, FileLock::Mode::Shared);

    jobs::OptionState options;
    engine::FormatTable formats;
    jobs::ConversionLog log(parts.stateFolder, options.flags.createLogFile, parts.clock, parts.prompt, parts.view);
    log.LoadDayLog();
    jobs::JobEnvironment env{options,
                             formats,
                             log,
                             parts.engine,
                             loop,
                             parts.prompt,
                             parts.clock,
                             jobs::patternExpander(systemDateTimeLocale()),
                             [](const std::string& path) { return FileInUse(path); },
                             {}};

    watch::WatchList list;
    const std::string watcherIni = parts.stateFolder + std::string(watch::WatcherIniName);
    watch::LoadWatchList(watcherIni, list);
    watch::WatchRuntime runtime(env, list, parts.finder, loop, watcherIni);

    std::string formatError = engine::BuildFormatTable(formats);
    if (!formatError.empty()) log.LogError(formatError);
    Settings settings(parts.stateFolder + SettingsFileName, env, Autostart(parts.autostartEntry, parts.executable),
                      {{}, [&runtime] { runtime.StartWatch(); }});
    settings.LoadSettings();
    if (!formatError.empty()) parts.prompt.showMessage("Error", formatError, MessageIcon::Error);

    watch::RunWatchLoop(runtime, loop);

    // Shutdown, in the order of the desktop program.
    if (!options.language.empty()) {
        try {
            settings.setLanguage(options.language);
        } catch (const std::exception&) {
            // The language was stored at start; a refused rewrite changes nothing.
        }
    }
    runtime.Shutdown();
    parts.engine.ReleaseHost();
    log.SaveLogs();
    size_t errors = log.ErrorList().size();
    settings.flush();
    folderWatchLock.release();
    return static_cast<int>(std::min<size_t>(errors, MaxExitCode));
}

}  // namespace pictavo::shell
