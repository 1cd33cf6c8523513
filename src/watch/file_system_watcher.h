#pragma once

#include "common/main_thread.h"
#include "watch/change_kinds.h"
#include "watch/shell_change_thread.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pictavo::watch {

/// Watches one folder, optionally with all its sub-folders, and reports every change whose file
/// extension passes FileFilters to OnChange on the main thread. Active (one TShellChangeThread)
/// while Actived is on and OnChange is assigned.
class TFileSystemWatcher {
public:
    explicit TFileSystemWatcher(MainThreadHandoff& mainThread);
    ~TFileSystemWatcher();
    TFileSystemWatcher(const TFileSystemWatcher&) = delete;
    TFileSystemWatcher& operator=(const TFileSystemWatcher&) = delete;

    bool Actived() const { return actived_; }
    void setActived(bool value);
    const std::string& WatchedDir() const { return watchedDir_; }
    /// The same text again (letter case included) changes nothing; folder names are case-sensitive here.
    void setWatchedDir(const std::string& value);
    const std::string& FileFilters() const { return fileFilters_; }
    /// The same text in any letter case changes nothing.
    void setFileFilters(const std::string& value);
    bool WatchSubTree() const { return watchSubTree_; }
    void setWatchSubTree(bool value);
    TNotifyFilters NotifyFilters() const { return notifyFilters_; }
    void setNotifyFilters(TNotifyFilters value);
    const TFileDealMethod& OnChange() const { return onChange_; }
    void setOnChange(TFileDealMethod handler);
    /// Told once per started monitor when the system's inotify limits keep it from watching everything.
    void setOnWatchTrouble(TWatchTroubleMethod handler) { onWatchTrouble_ = std::move(handler); }
    /// Told when the folder, missing or gone, is watched again.
    void setOnWatchBack(TWatchBackMethod handler) { onWatchBack_ = std::move(handler); }
    /// The most folders a started monitor watches (one inotify watch each); beyond it the monitor
    /// behaves as when the system's limit is reached. Unlimited by default.
    void setMaxWatches(std::size_t maxWatches) { maxWatches_ = maxWatches; }

    /// Free for the owner's use.
    std::intptr_t Tag = 0;

    /// NotifyFilters in the change_mask layout.
    std::uint32_t NotifyMask() const { return NotifyMaskOf(notifyFilters_); }
    /// A monitor thread runs.
    bool monitoring() const { return thread_ != nullptr; }
    /// The running monitor has an open folder.
    bool watching() const { return thread_ && thread_->watching(); }
    /// The running monitor could not watch every folder (inotify limits): a visible state, not an error.
    bool watchLimitReached() const { return thread_ && thread_->watchLimitReached(); }
    /// The running monitor, for tests that drive its loop by hand.
    TShellChangeThread* thread() const { return thread_.get(); }

private:
    void ApplySettings();
    void StartMonitor();
    void StopMonitor();

    MainThreadHandoff& mainThread_;
    bool actived_ = false;
    std::string watchedDir_ = "/";
    std::string fileFilters_;
    bool watchSubTree_ = true;
    TNotifyFilters notifyFilters_{nfFileNameChange, nfDirNameChange};
    TFileDealMethod onChange_;
    TWatchTroubleMethod onWatchTrouble_;
    TWatchBackMethod onWatchBack_;
    std::size_t maxWatches_ = SIZE_MAX;
    std::unique_ptr<TShellChangeThread> thread_;
};

}  // namespace pictavo::watch
