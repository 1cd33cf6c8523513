/*
 * Keeps one watcher's settings and owns at most one TShellChangeThread, which is started and
 * stopped as Actived and OnChange change. Each setter returns early when the value is unchanged.
 * Otherwise it stores the value and hands the whole configuration to a running thread through
 * ApplySettings. With no thread, the settings wait until StartMonitor passes them on.
 */
#include "watch/file_system_watcher.h"

#include <strings.h>

namespace pictavo::watch {

TFileSystemWatcher::TFileSystemWatcher(MainThreadHandoff& mainThread) : mainThread_(mainThread) {}

TFileSystemWatcher::~TFileSystemWatcher() { StopMonitor(); }

void TFileSystemWatcher::setActived(bool value) {
    if (value == actived_) return;
    actived_ = value;
    // The running thread hears the new state first; activation then gets a fresh thread, since
    // StartMonitor replaces any existing one.
    ApplySettings();
    if (value)
        StartMonitor();
    else
        StopMonitor();
}

void TFileSystemWatcher::setWatchedDir(const std::string& value) {
    if (value == watchedDir_) return;
    watchedDir_ = value;
    ApplySettings();
}

void TFileSystemWatcher::setFileFilters(const std::string& value) {
    // Compared without regard to letter case; the length check comes first.
    if (value.size() == fileFilters_.size() && strcasecmp(value.c_str(), fileFilters_.c_str()) == 0) return;
    fileFilters_ = value;
    ApplySettings();
}

void TFileSystemWatcher::setWatchSubTree(bool value) {
    if (value == watchSubTree_) return;
    watchSubTree_ = value;
    ApplySettings();
}

void TFileSystemWatcher::setNotifyFilters(TNotifyFilters value) {
    if (value == notifyFilters_) return;
    notifyFilters_ = value;
    ApplySettings();
}

void TFileSystemWatcher::setOnChange(TFileDealMethod handler) {
    onChange_ = std::move(handler);
    // A new handler always replaces a running thread; clearing it, or being inactive, stops the
    // thread.
    if (onChange_ && actived_)
        StartMonitor();
    else
        StopMonitor();
    ApplySettings();
}

void TFileSystemWatcher::ApplySettings() {
    if (thread_) thread_->Configure(watchedDir_, fileFilters_, NotifyMask(), watchSubTree_, actived_);
}

void TFileSystemWatcher::StartMonitor() {
    if (!onChange_) return;
    // A new handler replaces a running thread, which holds a copy of the old one.
    StopMonitor();
    thread_ = std::make_unique<TShellChangeThread>(*this, onChange_, onWatchTrouble_, mainThread_);
    // maxWatches and onWatchBack reach only a thread started after they are set.
    thread_->setMaxWatches(maxWatches_);
    thread_->setOnWatchBack(onWatchBack_);
    thread_->Configure(watchedDir_, fileFilters_, NotifyMask(), watchSubTree_, actived_);
    // Resume comes after Configure, so the thread starts with the full configuration.
    thread_->Resume();
}

void TFileSystemWatcher::StopMonitor() {
    if (!thread_) return;
    thread_->Terminate();
    thread_.reset();
}

}  // namespace pictavo::watch
