#pragma once

#include "common/file_in_use.h"
#include "common/locks.h"
#include "common/main_thread.h"
#include "jobs/job_environment.h"
#include "shell/run_parts.h"
#include "watch/watch_list.h"
#include "watch/watch_runtime.h"

namespace pictavo::shell {

/// The watches of a run that has them (the desktop and "/min"): the list of watcher.ini in the
/// state folder, loaded, and its runtime. One process per user runs the watches of a watcher.ini:
/// the first takes the lock, a later one keeps its watches stopped (ownsTheWatches() false).
class RunWatches {
public:
    RunWatches(const RunParts& parts, jobs::JobEnvironment& env, MainThreadHandoff& mainThread,
               watch::WatchTray* tray = nullptr);
    RunWatches(const RunWatches&) = delete;
    RunWatches& operator=(const RunWatches&) = delete;

    bool ownsTheWatches() const { return lock_.held(); }
    /// Lets a later process run the watches; the last step of shutdown.
    void releaseLock() { lock_.release(); }

    watch::WatchList list;
    watch::WatchRuntime runtime;

private:
    FileUseProbe probe_;
    FileLock lock_;
};

}  // namespace pictavo::shell
