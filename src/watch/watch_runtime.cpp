#include "watch/watch_runtime.h"

#include "common/translate.h"
#include "common/ascii_case.h"

#include "common/paths.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "jobs/convert_options.h"
#include "jobs/destination_rule.h"
#include "jobs/pooled_job.h"
#include "jobs/single_file_job.h"
#include "discovery/find_file.h"
#include "watch/quiet_file.h"
#include "watch/watcher_ini.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace pictavo::watch {

namespace {

int formatIndexOf(const engine::FormatTable& formats, const std::string& caption) {
    for (int i = 0; i < formats.count(); ++i)
        if (formats.at(i).displayText == caption) return i;
    return -1;
}

std::string programHint(const std::string& text) { return text + ", " + ProgramName + VersionText; }

std::int64_t modifiedNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

/// The newest modification time of the files in folder; -1 when it holds none.
std::int64_t newestFileIn(const std::string& folder) {
    std::int64_t newest = -1;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) newest = std::max(newest, modifiedNs(st));
    }
    return newest;
}

/// The newest picture of file's export folder under the rule; nothing when the rule gives no
/// destination for it.
std::optional<std::int64_t> newestPictureIn(const std::string& file, const jobs::DestinationChoice& rule,
                                            const std::string& extension, const std::string& watched,
                                            const jobs::DestinationContext& context) {
    try {
        // The pictures go into the destination without its extension.
        const std::string destination = jobs::ResolveDestination(file, rule, extension, watched, context);
        return newestFileIn(destination.substr(0, destination.size() - paths::extensionOf(destination).size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// A file waits once per watch: two watches of one folder may convert it two ways.
std::string queueKey(const std::string& path, std::uint64_t watch) { return std::to_string(watch) + ":" + path; }

}  // namespace

bool IsOfficeLockFile(const std::string& path) {
    const std::string name = paths::fileName(path);
    return name.starts_with(".~lock.") && name.ends_with("#");
}

WatchRuntime::WatchRuntime(jobs::JobEnvironment& env, WatchList& list, jobs::FileFinder& finder,
                           MainThreadHandoff& mainThread, std::string iniPath, WatchTray* tray)
    : env_(env), list_(list), finder_(finder), mainThread_(mainThread), store_(std::move(iniPath)), tray_(tray) {
    store_.keptNewerFile = [this] { keepBothVersions(); };
}

WatchRuntime::~WatchRuntime() {
    // The results still to come change rows of this list.
    if (env_.pool) env_.pool->drain();
    for (auto& row : list_.rows()) row.monitor.reset();
}

void WatchRuntime::setStatus(std::size_t index, WatchStatus status) {
    list_.setStatus(index, std::move(status));
    ListViewWatcherChange(index);
}

void WatchRuntime::ListViewWatcherChange(std::size_t index) {
    if (!tray_ || index >= list_.size()) return;
    const WatchStatus& status = list_[index].status;
    if (status.state == WatchState::Watching) {
        tray_->setAnimated(false);
        tray_->setHint(programHint(DisplayStatus(status)));
    } else if (status.state == WatchState::Converting) {
        tray_->setAnimated(true);
    }
}

void WatchRuntime::StartWatch() {
    for (std::size_t i = 0; i < list_.size(); ++i) StartWatchRow(i);
}

bool WatchRuntime::StartWatchRow(std::size_t index) {
    WatchRow& row = list_[index];
    if (!startsAllowed || !row.checked || row.running()) return false;
    auto monitor = std::make_unique<TFileSystemWatcher>(mainThread_);
    monitor->setWatchedDir(paths::expandHome(row.sourcePath));
    // Closed writes too: a deck written over in place is converted again.
    monitor->setNotifyFilters({nfFileNameChange, nfWriteChange});
    monitor->setOnChange([this](TFileSystemWatcher& sender, TFileOperation operation, const std::string& newName,
                                const std::string& oldName) { WatchChanged(sender, operation, newName, oldName); });
    // The whole column: the extension test passes over the exclude part.
    monitor->setFileFilters(row.fileFilterColumn());
    monitor->setWatchSubTree(row.includeSubFolders);
    monitor->setOnWatchTrouble([this](TFileSystemWatcher&, const std::string& message) { env_.log.LogError(message); });
    monitor->setOnWatchBack([this](TFileSystemWatcher& sender, bool lost) {
        // A folder that came back holds what arrived while it was gone; one that was missing at
        // start is taken as a watch that starts now.
        auto at = list_.indexOf(static_cast<std::uint64_t>(sender.Tag));
        if (at && (lost || env_.options.flags.convertExistingFilesOnWatchStart)) queueExistingFiles(*at);
    });
    monitor->Tag = static_cast<std::intptr_t>(row.id);
    row.monitor = std::move(monitor);
    row.monitor->setActived(true);
    setStatus(index, {WatchState::Watching});
    if (env_.options.flags.convertExistingFilesOnWatchStart) queueExistingFiles(index);
    return true;
}

void WatchRuntime::queueExistingFiles(std::size_t index) {
    const WatchRow& row = list_[index];
    int format = formatIndexOf(env_.formats, row.destinationFormat);
    if (row.convertToText().empty() || format < 0) return;  // nothing could be converted anyway
    const std::string extension = env_.formats.at(format).extension;
    const std::string watched = paths::expandHome(row.sourcePath);
    const std::string root = paths::withTrailingSeparator(watched);
    const std::uint64_t id = row.id;
    const jobs::DestinationChoice rule = row.destination;
    jobs::FolderSearch search{root, discovery::SplitFilter(row.fileFilter.filter), row.includeSubFolders,
                              row.fileFilter.excludeWords};
    std::vector<std::string> stale;
    try {
        finder_.Find(search, [&](const std::string& file, bool&) {
            struct stat source {};
            if (::stat(file.c_str(), &source) != 0) return;
            // A conversion that would fail for want of a destination is not tried at start.
            auto pictures = newestPictureIn(file, rule, extension, watched, env_.destinationContext());
            if (pictures && *pictures < modifiedNs(source)) stale.push_back(file);
        });
    } catch (const std::exception& e) {
        env_.log.LogError(common::fillText(common::Tr("Error, Can not look for files already in %s: %s"), {root, e.what()}));
    }
    // The search lets messages in: the row may have gone meanwhile.
    if (!list_.indexOf(id)) return;
    for (const auto& file : stale) enqueue(file, id);
}

std::optional<std::int64_t> WatchRuntime::newestPictureOf(const std::string& file, const WatchRow& row) {
    const int format = formatIndexOf(env_.formats, row.destinationFormat);
    if (row.convertToText().empty() || format < 0) return std::nullopt;
    return newestPictureIn(file, row.destination, env_.formats.at(format).extension, paths::expandHome(row.sourcePath),
                           env_.destinationContext());
}

void WatchRuntime::stopRow(std::size_t index) {
    WatchRow& row = list_[index];
    row.monitor->setActived(false);
    row.monitor.reset();
    setStatus(index, {WatchState::Idle});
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
    const auto watch = static_cast<std::uint64_t>(sender.Tag);
    if (operation == TFileOperation::Modified) {
        // A closed write of a file that is not new. Converted again when this watch converted it
        // before, in this run or an earlier one (its pictures are there); a file waiting for its
        // writer now is converted with what it holds once the wait ends.
        const std::string key = queueKey(newFileName, watch);
        if (key == waitingFor_ || queued_.count(key)) return;
        auto index = list_.indexOf(watch);
        struct stat st {};
        if (!index || ::stat(newFileName.c_str(), &st) != 0) return;
        // Only a write that changed it: the office, for one, opens a deck for writing to lock it.
        if (auto taken = taken_.find(key); taken != taken_.end()) {
            // The size too: two writes may fall into one tick of the file system's clock.
            if (taken->second == std::pair{modifiedNs(st), static_cast<std::int64_t>(st.st_size)}) return;
        } else {
            auto pictures = newestPictureOf(newFileName, list_[*index]);
            if (!pictures || *pictures < 0 || *pictures >= modifiedNs(st)) return;
        }
    } else if (operation != TFileOperation::Added && operation != TFileOperation::Renamed) {
        return;
    }
    enqueue(newFileName, watch);
}

void WatchRuntime::enqueue(const std::string& path, std::uint64_t watch) {
    if (IsOfficeLockFile(path)) return;
    // A file waiting already is converted once it comes up, with what it holds then.
    if (!queued_.insert(queueKey(path, watch)).second) return;
    queue_.push_back({path, watch});
}

void WatchRuntime::DiscardQueue() {
    queue_.clear();
    queued_.clear();
}

void WatchRuntime::ProcessWatchQueue(bool& done) {
    done = true;
    env_.pump.processPendingMessages();
    // Reached again from a message loop inside the node being processed (a message box, a wait).
    if (processing_) return;
    if (queue_.empty()) return;
    TWatchResultNode node = std::move(queue_.front());
    queue_.pop_front();
    queued_.erase(queueKey(node.path, node.watch));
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
    waitingFor_ = queueKey(path, watch);
    const bool free = waitUntilFileIsFree(path);
    waitingFor_.clear();
    if (!free) return;
    ConvertWatchedFile(path, watch);
    env_.log.SaveLogs();
}

bool WatchRuntime::waitUntilFileIsFree(const std::string& path) {
    if (!fileUse) return WaitWhileFileInUse(env_.fileInUse, path, env_.pump, fileInUseLimit);
    const auto start = std::chrono::steady_clock::now();
    QuietFile quiet(path, quietPeriod);
    for (;;) {
        const FileUse use = fileUse(path);
        if (use == FileUse::Free) return true;
        const auto now = std::chrono::steady_clock::now();
        // Nobody can be seen holding it: converted once it has stayed untouched for a while.
        if (use == FileUse::Unknown && quiet.settled(now)) return true;
        env_.pump.processPendingMessages();
        if (env_.pump.shuttingDown()) return false;
        if (now - start >= fileInUseLimit) return true;
        std::this_thread::sleep_for(FileInUsePoll);
    }
}

void WatchRuntime::ConvertWatchedFile(const std::string& path, std::uint64_t watch) {
    auto index = list_.indexOf(watch);
    if (!index) return;
    // Copies: the row may change or go while messages are processed during the conversion.
    const jobs::DestinationChoice rule = list_[*index].destination;
    const std::string caption = list_[*index].destinationFormat;
    if (list_[*index].convertToText().empty()) {
        env_.log.LogError(common::Tr("Error, destination file path is empty!"));
        return;
    }
    const std::string watchedFolder = paths::expandHome(list_[*index].sourcePath);
    // Bounded: past it, only the pictures tell that a file written over was converted before.
    if (taken_.size() >= MaxTakenFiles) taken_.clear();
    struct stat st {};
    taken_[queueKey(path, watch)] = ::stat(path.c_str(), &st) == 0
                                        ? std::pair{modifiedNs(st), static_cast<std::int64_t>(st.st_size)}
                                        : std::pair<std::int64_t, std::int64_t>{-1, -1};
    const WatchStatus status{WatchState::Converting, path};
    setStatus(*index, status);
    if (tray_) tray_->setHint(programHint(DisplayStatus(status)));

    std::shared_ptr<jobs::ConversionPool> pool = jobs::PoolFor(env_);
    if (pool) {
        // Each office makes sure of its program as it takes the file; waiting here for the first
        // office to be free would convert one file at a time again.
        env_.status.watchPanel.clear();
        env_.status.notify();
    } else {
        jobs::PrepareConversion(env_);
    }
    int format = formatIndexOf(env_.formats, caption);
    std::string extension = engine::FormatExtensionAt(env_.formats, format, env_.prompt);
    std::string destination =
        jobs::ResolveDestination(path, rule, extension, watchedFolder, env_.destinationContext());
    std::string code = engine::FormatCodeAt(env_.formats, format);
    auto converted = [this, watch] {
        if (--converting_[watch] > 0) return;
        converting_.erase(watch);
        if (auto after = list_.indexOf(watch))
            setStatus(*after, {list_[*after].running() ? WatchState::Watching : WatchState::Idle});
    };
    ++converting_[watch];
    if (!pool) {
        const bool ok = jobs::ConvertOneFile(env_, path, destination, code, jobs::BuildConvertOptions(env_.options.job));
        converted();
        if (!ok && onConversionFailed) onConversionFailed(path);
        return;
    }
    // The next queued file may start in another office at once; this one's line and status come
    // when it and every file queued before it are done, even while the program waits for nothing.
    std::weak_ptr<jobs::ConversionPool> weak = pool;
    pool->setFinishedNotice([&mainThread = mainThread_, weak] {
        mainThread.post([weak] {
            if (auto live = weak.lock()) live->deliverFinished();
        });
    });
    jobs::SubmitOneFile(env_, *pool, path, destination, code, jobs::BuildConvertOptions(env_.options.job),
                        [this, converted, path](bool ok) {
                            converted();
                            env_.log.SaveLogs();
                            if (!ok && onConversionFailed) onConversionFailed(path);
                        });
}

std::size_t WatchRuntime::AddWatch(const WatchDialogValues& values) {
    std::size_t index = watch::AddWatch(list_, values, store_);
    StartWatch();
    return index;
}

bool WatchRuntime::BeginEditWatch(std::size_t row) {
    if (!watch::BeginEditWatch(list_, row, env_.prompt)) return false;
    editing_ = list_[row].id;
    return true;
}

void WatchRuntime::EndEditWatch(std::size_t row, const WatchDialogValues& values) {
    // watcher.ini read again while the dialog was open may have moved the row or taken it away.
    if (editing_ != 0) {
        auto now = list_.indexOf(std::exchange(editing_, 0));
        if (!now) return;
        row = *now;
    }
    if (row < list_.size()) watch::EndEditWatch(list_, row, values, store_);
}

void WatchRuntime::CheckWatches(const jobs::RowSet& rows, bool checked) {
    watch::CheckWatches(list_, rows, checked, store_);
}

void WatchRuntime::DeleteWatches(const jobs::RowSet& rows) { watch::DeleteWatches(list_, rows, store_); }

void WatchRuntime::LoadWatchList() { store_.load(list_); }

void WatchRuntime::SaveWatchList() { store_.save(list_); }

void WatchRuntime::FollowDiskChange() {
    if (shuttingDown_ || !store_.changedOnDisk()) return;
    if (store_.holds(list_))
        ReloadWatchList();
    else
        keepBothVersions();
}

void WatchRuntime::keepBothVersions() {
    const std::string aside = store_.saveAside(list_, env_.clock.now());
    const std::string text =
        aside.empty()
            ? common::fillText(common::Tr("%s was changed on disk while the watch list was changed here too; the file "
                                          "is kept, and the list as it was here could not be saved beside it"),
                               {store_.path()})
            : common::fillText(common::Tr("%s was changed on disk while the watch list was changed here too; the file "
                                          "is kept, and the list as it was here is saved as %s"),
                               {store_.path(), aside});
    env_.log.LogLine(env_.log.timeStamped(text, 8));
    // At the end of the run the log says it; the list is not read again only to be stopped.
    if (shuttingDown_) return;
    env_.prompt.showMessage(ProgramName, text, MessageIcon::Warning);
    ReloadWatchList();
}

void WatchRuntime::ReloadWatchList() {
    auto stored = store_.reread();
    if (!stored) {
        env_.log.LogError(common::fillText(common::Tr("Error, Can not read %s; the watches stay as they are"), {store_.path()}));
        return;
    }
    std::vector<WatchRow> next;
    std::vector<bool> kept(list_.size(), false);
    for (auto& fresh : stored->rows()) {
        auto same = std::find_if(list_.rows().begin(), list_.rows().end(), [&](const WatchRow& row) {
            return !kept[static_cast<std::size_t>(&row - list_.rows().data())] &&
                   row.definition() == fresh.definition();
        });
        if (same != list_.rows().end()) {
            kept[static_cast<std::size_t>(same - list_.rows().begin())] = true;
            next.push_back(std::move(*same));
        } else {
            fresh.id = 0;
            next.push_back(std::move(fresh));
        }
    }
    for (auto& row : list_.rows())
        if (row.monitor) {
            row.monitor->setActived(false);
            row.monitor.reset();
        }
    list_.replaceRows(std::move(next));
    dropNodesOfGoneRows();
    if (env_.options.flags.autoStartWatchWhenRun) StartWatch();
    env_.log.LogLine(env_.log.timeStamped(
        common::fillText(common::Tr("Read %s again: %d watches"), {store_.path(), std::to_string(list_.size())}), 8));
}

void WatchRuntime::dropNodesOfGoneRows() {
    std::size_t dropped = 0;
    std::deque<TWatchResultNode> keep;
    for (auto& node : queue_) {
        if (list_.indexOf(node.watch)) {
            keep.push_back(std::move(node));
        } else {
            ++dropped;
            queued_.erase(queueKey(node.path, node.watch));
        }
    }
    queue_.swap(keep);
    if (dropped)
        env_.log.LogLine(
            env_.log.timeStamped(common::fillText(common::Tr("%d queued files of watches that are gone were not converted"),
                                                  {std::to_string(dropped)}),
                                 8));
}

void WatchRuntime::Shutdown() {
    // Files already converting finish and are logged.
    if (env_.pool) env_.pool->drain();
    shuttingDown_ = true;
    SaveWatchList();
    StopAllWatches();
    if (!queue_.empty())
        env_.log.LogLine(env_.log.timeStamped(
            common::fillText(common::Tr("%d queued files were not converted: the program is ending"),
                             {std::to_string(queue_.size())}),
            8));
    DiscardQueue();
}

}  // namespace pictavo::watch
