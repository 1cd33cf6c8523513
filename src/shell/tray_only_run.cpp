#include "shell/tray_only_run.h"

#include "common/locks.h"
#include "engine/conversion_request.h"
#include "shell/run_core.h"
#include "shell/settings.h"
#include "watch/watch_loop.h"
#include "watch/watch_runtime.h"
#include "watch/watcher_ini.h"

namespace pictavo::shell {

int runTrayOnlyProgram(CommandLineRunParts& parts, EventLoop& loop) {
    watch::ShutdownSignals signals(loop);
    FileLock folderWatchLock = FileLock::acquire(parts.folderWatchLock, FileLock::Mode::Shared);

    RunCore core(parts, loop);
    jobs::JobEnvironment& env = core.env;

    watch::WatchList list;
    const std::string watcherIni = parts.stateFolder + std::string(watch::WatcherIniName);
    watch::LoadWatchList(watcherIni, list);
    watch::WatchRuntime runtime(env, list, parts.finder, loop, watcherIni);

    std::string formatError = engine::BuildFormatTable(core.formats);
    if (!formatError.empty()) core.log.LogError(formatError);
    Settings settings(parts.stateFolder + SettingsFileName, env, Autostart(parts.autostartEntry, parts.executable),
                      {{}, [&runtime] { runtime.StartWatch(); }});
    settings.LoadSettings();
    if (!formatError.empty()) parts.prompt.showMessage("Error", formatError, MessageIcon::Error);

    watch::RunWatchLoop(runtime, loop);

    // Shutdown, in the order of the desktop program.
    runtime.Shutdown();
    const int exitCode = finishRun(core, settings, parts.converter);
    folderWatchLock.release();
    return exitCode;
}

}  // namespace pictavo::shell
