#include "shell/tray_only_run.h"

#include "common/translate.h"
#include "common/file_in_use.h"
#include "common/locks.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "shell/language.h"
#include "shell/run_core.h"
#include "shell/settings.h"
#include "shell/shutdown_signals.h"
#include "watch/watch_runtime.h"
#include "watch/watcher_ini.h"

#include <cerrno>
#include <system_error>

namespace pictavo::shell {

namespace {

/// The message loop of a run without windows: the monitors' hand-offs, then the watch queue while
/// the program is idle, until shutdown is requested. A reload waits for the file being converted.
void runWatchLoop(watch::WatchRuntime& runtime, EventLoop& loop, ShutdownSignals& signals) {
    while (!loop.shuttingDown()) {
        bool done = false;
        while (!done && !loop.shuttingDown()) {
            if (signals.takeReloadRequest()) runtime.ReloadWatchList();
            runtime.ProcessWatchQueue(done);
        }
        if (loop.shuttingDown()) break;
        if (signals.takeReloadRequest()) {
            runtime.ReloadWatchList();
            continue;
        }
        // Nothing to do: sleep until a monitor hands something over or shutdown is requested.
        loop.waitForWork(std::chrono::hours(1));
    }
}

}  // namespace

int runTrayOnlyProgram(RunParts& parts, EventLoop& loop) {
    ShutdownSignals signals(loop, ShutdownSignals::Hangup::Reload);
    FileLock folderWatchLock;
    try {
        // Held exclusively only by another program that waits for every run to end; a stop
        // request ends the wait for it, and the run, with nothing to save yet.
        folderWatchLock = FileLock::acquire(parts.folderWatchLock, FileLock::Mode::Shared,
                                            [&loop] { return loop.shuttingDown(); });
    } catch (const std::system_error& e) {
        if (e.code().value() == EINTR && loop.shuttingDown()) return 0;
        throw;
    }

    RunCore core(parts, loop);
    jobs::JobEnvironment& env = core.env;

    watch::WatchList list;
    const std::string watcherIni = parts.stateFolder + std::string(watch::WatcherIniName);
    watch::WatchRuntime runtime(env, list, parts.finder, loop, watcherIni);
    runtime.LoadWatchList();
    // Files of other users and of network file systems are judged by their rest when need be.
    FileUseProbe probe;
    runtime.fileUse = [&probe](const std::string& path) { return probe(path); };
    FileLock watcherLock =
        FileLock::tryAcquire(parts.stateFolder + std::string(watch::WatcherLockName), FileLock::Mode::Exclusive);
    if (!watcherLock.held()) {
        runtime.startsAllowed = false;
        parts.prompt.showMessage(ProgramName, common::Tr(watch::WatchesTakenText), MessageIcon::Warning);
    }

    std::string formatError = engine::BuildFormatTable(core.formats);
    if (!formatError.empty()) core.log.LogError(formatError);
    Settings settings(parts.stateFolder + SettingsFileName, env, Autostart(parts.autostartEntry, parts.executable),
                      {[](const std::string& code) { UseInterfaceLanguage(code); }, [&runtime] { runtime.StartWatch(); }});
    settings.LoadSettings();
    if (!formatError.empty()) parts.prompt.showMessage(common::Tr("Error"), formatError, MessageIcon::Error);

    runWatchLoop(runtime, loop, signals);

    // Shutdown in its fixed order: the watch list saved, the watches stopped and their queue dropped;
    // then the host released and the logs saved; the lock last.
    runtime.Shutdown();
    const int exitCode = finishRun(core, settings, parts.converter);
    folderWatchLock.release();
    return exitCode;
}

}  // namespace pictavo::shell
