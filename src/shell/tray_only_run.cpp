#include "shell/tray_only_run.h"

#include "common/locks.h"
#include "common/translate.h"
#include "common/version.h"
#include "shell/language.h"
#include "shell/run_core.h"
#include "shell/run_watches.h"
#include "shell/settings.h"
#include "shell/shutdown_signals.h"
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
    RunWatches watches(parts, core.env, loop);
    watch::WatchRuntime& runtime = watches.runtime;
    if (!watches.ownsTheWatches())
        parts.prompt.showMessage(ProgramName, common::Tr(watch::WatchesTakenText), MessageIcon::Warning);

    const std::string formatError = core.buildFormatTable();
    Settings settings = core.openSettings({.switchLanguage = [](const std::string& code) { UseInterfaceLanguage(code); },
                                           .startAllWatches = [&runtime] { runtime.StartWatch(); }});
    settings.LoadSettings();
    if (!formatError.empty()) parts.prompt.showMessage(common::Tr("Error"), formatError, MessageIcon::Error);

    runWatchLoop(runtime, loop, signals);

    // Shutdown in its fixed order: the watch list saved, the watches stopped and their queue dropped;
    // then the host released and the logs saved; the locks last.
    runtime.Shutdown();
    const int exitCode = finishRun(core, settings, parts.converter);
    watches.releaseLock();
    folderWatchLock.release();
    return exitCode;
}

}  // namespace pictavo::shell
