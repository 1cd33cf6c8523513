/*
 * Watches the folder of the runtime's ini file, without subfolders. Each matching event restarts a
 * single-shot timer, so FollowDiskChange runs once, SettleMs after the last event.
 */
#include "gui/watcher_ini_follower.h"

#include "common/paths.h"
#include "watch/watch_runtime.h"
#include "watch/watcher_ini.h"

namespace pictavo::gui {

WatcherIniFollower::WatcherIniFollower(watch::WatchRuntime& runtime, MainThreadHandoff& mainThread)
    : monitor_(mainThread) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    connect(&settle_, &QTimer::timeout, this, [&runtime] { runtime.FollowDiskChange(); });
    const std::string name(watch::WatcherIniName);
    monitor_.setWatchedDir(paths::folderOf(runtime.iniPath()));
    monitor_.setWatchSubTree(false);
    monitor_.setFileFilters(name);
    // Names (an editor's or our own rename into place) and finished writes, not every write.
    monitor_.setNotifyFilters({watch::nfFileNameChange, watch::nfWriteChange});
    monitor_.setOnChange([this, name](watch::TFileSystemWatcher&, watch::TFileOperation, const std::string& newName,
                                      const std::string&) {
        // Only the file name part of the new name is compared, so a rename of another file onto
        // this name counts.
        if (paths::fileName(newName) == name) settle_.start();
    });
    monitor_.setActived(true);
}

// Stops the monitor first, because settle_ is destroyed before monitor_ and a late callback would
// otherwise start a destroyed timer.
WatcherIniFollower::~WatcherIniFollower() { monitor_.setActived(false); }

}  // namespace pictavo::gui
