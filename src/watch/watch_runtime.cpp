#include "watch/watch_runtime.h"

#include "common/ascii_case.h"

#include "common/paths.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "jobs/convert_options.h"
#include "jobs/destination_rule.h"
#include "jobs/single_file_job.h"
#include "watch/watcher_ini.h"

#include <exception>

namespace pictavo::watch {

namespace {

int formatIndexOf(const engine::FormatTable& formats, const std::string& caption) {
    for (int i = 0; i < formats.count(); ++i)
        if (formats.at(i).displayText == caption) return i;
    return -1;
}

std::string programHint(const std::string& text) { return text + ", " + ProgramName + VersionText; }

}  // namespace

WatchRuntime::WatchRuntime(jobs::JobEnvironment& env, WatchList& list, jobs::FileFinder& finder,
                           MainThreadHandoff& mainThread, std::string iniPath, WatchTray* tray)
    : env_(env), list_(list), finder_(finder), mainThread_(mainThread), iniPath_(std::move(iniPath)), tray_(tray) {}

WatchRuntime::~WatchRuntime() {
    for (auto& row : list_.rows()) row.monitor.reset();
}

void WatchRuntime::setStatus(std::size_t index, const std::string& status) {
    list_.setStatus(index, status);
    ListViewWatcherChange(index);
}

void WatchRuntime::ListViewWatcherChange(std::size_t index) {
    if (!tray_ || index >= list_.size()) return;
    const std::string& status = list_[index].status;
    if (status == WatchingText) {
        tray_->setAnimated(false);
        tray_->setHint(programHint(std::string(WatchingText)));
    } else if (status.find(ConvertingText) != std::string::npos) {
        tray_->setAnimated(true);
    }
}

void WatchRuntime::StartWatch() {
    for (std::size_t i = 0; i < list_.size(); ++i) StartWatchRow(i);
}

bool WatchRuntime::StartWatchRow(std::size_t index) {
    WatchRow& row = list_[index];
    if (!row.checked || row.running()) return false;
    auto monitor = std::make_unique<TFileSystemWatcher>(mainThread_);
    monitor->setWatchedDir(paths::expandHome(row.sourcePath));
    monitor->setNotifyFilters({nfFileNameChange});
    monitor->setOnChange([this](TFileSystemWatcher& sender, TFileOperation operation, const std::string& newName,
                                const std::string& oldName) { WatchChanged(sender, operation, newName, oldName); });
    // The whole column: the extension test passes over the exclude part.
    monitor->setFileFilters(row.fileFilterColumn());
    monitor->setWatchSubTree(row.subFolder == YesText);
    monitor->setOnWatchTrouble([this](TFileSystemWatcher&, const std::string& message) { env_.log.LogError(message); });
    monitor->Tag = static_cast<std::intptr_t>(row.id);
    row.monitor = std::move(monitor);
    row.monitor->setActived(true);
    setStatus(index, std::string(WatchingText));
    return true;
}

void WatchRuntime::stopRow(std::size_t index) {
    WatchRow& row = list_[index];
    row.monitor->setActived(false);
    row.monitor.reset();
    setStatus(index, std::string(IdleText));
}

void WatchRuntime::StopWatch(const jobs::RowSet& rows) {
    for (std::size_t i : jobs::OrderedRows(rows)) {
        if (i >= list_.size()) continue;
        const WatchRow& row = list_[i];
        if (!row.checked || !row.running()) continue;
        stopRow(i);
        if (tray_) tray_->showStoppedImage();
    }
}

void WatchRuntime::StopAllWatches() {
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].running()) stopRow(i);
}

void WatchRuntime::WatchChanged(TFileSystemWatcher& sender, TFileOperation operation, const std::string& newFileName,
                                const std::string&) {
    if (operation != TFileOperation::Added && operation != TFileOperation::Renamed) return;
    queue_.push_back({newFileName, static_cast<std::uint64_t>(sender.Tag)});
}

void WatchRuntime::ProcessWatchQueue(bool& done) {
    done = true;
    env_.pump.processPendingMessages();
    // Reached again from a message loop inside the node being processed (a message box, a wait).
    if (processing_) return;
    if (queue_.empty()) return;
    TWatchResultNode node = std::move(queue_.front());
    queue_.pop_front();
    processing_ = true;
    try {
        ProcessWatchedFile(node.path, node.watch);
    } catch (const std::exception& e) {
        env_.prompt.showMessage(ProgramName, e.what(), MessageIcon::Error);
    }
    processing_ = false;
    done = false;
}

void WatchRuntime::ProcessWatchedFile(const std::string& path, std::uint64_t watch) {
    auto index = list_.indexOf(watch);
    if (!index) return;  // the row was deleted after the file was reported
    if (paths::fileName(path).starts_with("~")) return;
    const std::string excludeWords = list_[*index].fileFilter.excludeWords;
    if (!excludeWords.empty() && finder_.MatchesExcludeWords(lowerAscii(path), lowerAscii(excludeWords))) return;

    // Until the writer (a copy, a scanner, a download) has closed the file; polled, not spun.
    if (!WaitWhileFileInUse(env_.fileInUse, path, env_.pump, fileInUseLimit)) return;
    ConvertWatchedFile(path, watch);
    env_.log.SaveLogs();
}

void WatchRuntime::ConvertWatchedFile(const std::string& path, std::uint64_t watch) {
    auto index = list_.indexOf(watch);
    if (!index) return;
    // Copies: the row may change or go while messages are processed during the conversion.
    const std::string rule = list_[*index].convertTo;
    const std::string caption = list_[*index].destinationFormat;
    if (rule.empty()) {
        env_.log.LogError("Error, destination file path is empty!");
        return;
    }
    const std::string watchedFolder = paths::expandHome(list_[*index].sourcePath);
    std::string status = std::string(ConvertingText) + " " + path;
    setStatus(*index, status);
    if (tray_) tray_->setHint(programHint(status));

    jobs::PrepareConversion(env_);
    int format = formatIndexOf(env_.formats, caption);
    std::string extension = engine::FormatExtensionAt(env_.formats, format, env_.prompt);
    std::string destination =
        jobs::ResolveDestination(path, rule, extension, watchedFolder, env_.destinationContext());
    std::string code = engine::FormatCodeAt(env_.formats, format);
    jobs::ConvertOneFile(env_, path, destination, code, jobs::BuildConvertOptions(env_.options.job));

    if (auto after = list_.indexOf(watch))
        setStatus(*after, std::string(list_[*after].running() ? WatchingText : IdleText));
}

std::size_t WatchRuntime::AddWatch(const WatchDialogValues& values) {
    std::size_t index = watch::AddWatch(list_, values, iniPath_);
    StartWatch();
    return index;
}

void WatchRuntime::DeleteWatches(const jobs::RowSet& rows) { watch::DeleteWatches(list_, rows, iniPath_); }

void WatchRuntime::Shutdown() {
    SaveWatchList(iniPath_, list_);
    StopAllWatches();
    DiscardQueue();
}

}  // namespace pictavo::watch
