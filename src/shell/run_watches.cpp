#include "shell/run_watches.h"

#include "watch/watcher_ini.h"

namespace pictavo::shell {

RunWatches::RunWatches(const RunParts& parts, jobs::JobEnvironment& env, MainThreadHandoff& mainThread,
                       watch::WatchTray* tray)
    : runtime(env, list, parts.finder, mainThread, parts.stateFolder + std::string(watch::WatcherIniName), tray),
      lock_(FileLock::tryAcquire(parts.stateFolder + std::string(watch::WatcherLockName), FileLock::Mode::Exclusive)) {
    runtime.LoadWatchList();
    // Files of other users and of network file systems are judged by their rest when need be.
    runtime.fileUse = [this](const std::string& path) { return probe_(path); };
    runtime.startsAllowed = lock_.held();
}

}  // namespace pictavo::shell
