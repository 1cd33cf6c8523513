#pragma once

#include "common/file_in_use.h"
#include "common/main_thread.h"
#include "jobs/batch_runner.h"
#include "jobs/job_environment.h"
#include "jobs/row_set.h"
#include "watch/watch_commands.h"
#include "watch/watch_list.h"
#include "watch/watcher_ini.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pictavo::watch {

/// One queued report: the file and the row (by id) whose monitor reported it.
struct TWatchResultNode {
    std::string path;
    std::uint64_t watch = 0;
};

/// The tray icon's looks as the watch runtime sets them; only a run without arguments has one.
class WatchTray {
public:
    virtual ~WatchTray() = default;
    virtual void setHint(const std::string& hint) = 0;
    virtual void setAnimated(bool animated) = 0;
    /// Image 1 of the watch images: the watches were stopped.
    virtual void showStoppedImage() = 0;
};

/// How long a file that the in-use check cannot judge must keep its size and time before it is
/// converted.
inline constexpr std::chrono::milliseconds QuietFilePeriod{2000};

/// True for the lock file LibreOffice keeps beside an open document (".~lock.<name>#").
bool IsOfficeLockFile(const std::string& path);

/// Turns the checked rows of the watch list into running monitors and converts, when the program
/// is idle, every file they report: one at a time, or one per office when several run, logged in
/// the order the files were reported.
class WatchRuntime {
public:
    WatchRuntime(jobs::JobEnvironment& env, WatchList& list, jobs::FileFinder& finder, MainThreadHandoff& mainThread,
                 std::string iniPath, WatchTray* tray = nullptr);
    ~WatchRuntime();
    WatchRuntime(const WatchRuntime&) = delete;
    WatchRuntime& operator=(const WatchRuntime&) = delete;

    /// StartWatchRow for every row, first to last.
    void StartWatch();
    /// Starts the row's monitor when the row is checked and idle; true when it started one.
    bool StartWatchRow(std::size_t index);
    /// Stops each of the given (selected) rows that is checked and running.
    void StopWatch(const jobs::RowSet& rows);
    /// Stops every running row.
    void StopAllWatches();

    /// The change handler of every monitor: a file that appeared or was renamed is queued.
    void WatchChanged(TFileSystemWatcher& sender, TFileOperation operation, const std::string& newFileName,
                      const std::string& oldFileName);
    /// The idle handler: at most one node per call. done is cleared when a node was taken, so that
    /// the next call comes at once.
    void ProcessWatchQueue(bool& done);
    void ProcessWatchedFile(const std::string& path, std::uint64_t watch);
    void ConvertWatchedFile(const std::string& path, std::uint64_t watch);
    /// The row-change handler: tray animation and hint.
    void ListViewWatcherChange(std::size_t index);

    // The list commands of the window and the tray, each saving the list as it changes it.

    /// Add Watch after OK: the new checked row, saved, then Start Watch.
    std::size_t AddWatch(const WatchDialogValues& values);
    /// Edit Watch's first step: false for a row that is not there or is not idle (refused with a message).
    bool BeginEditWatch(std::size_t row);
    /// Edit Watch after OK; a row that went while the dialog was open is left alone. Nothing starts.
    void EndEditWatch(std::size_t row, const WatchDialogValues& values);
    /// Check (true) or Uncheck (false) the given rows. Nothing starts or stops.
    void CheckWatches(const jobs::RowSet& rows, bool checked);
    /// Delete: the given rows go (their monitors stopped first); their queued nodes are dropped.
    void DeleteWatches(const jobs::RowSet& rows);

    /// Start-up: the rows of watcher.ini appended, the file's content remembered.
    void LoadWatchList();
    /// Reads watcher.ini again while running: watches it still holds unchanged keep running (and
    /// their queued files), those it no longer holds stop, new ones start when watches start on
    /// their own ("Auto Start Watch When Run").
    void ReloadWatchList();
    /// Writes the list unless watcher.ini already holds it; a file changed on disk since this run
    /// read it is kept (keepBothVersions).
    void SaveWatchList();
    /// watcher.ini changed on disk: read again (ReloadWatchList) when this run holds no unsaved
    /// change, else keepBothVersions. Nothing when the file is what this run last read or wrote.
    void FollowDiskChange();

    /// Shutdown: the list saved (when this run changed it), every watch stopped, the queue
    /// discarded and what it held counted in the log.
    void Shutdown();
    void DiscardQueue();
    const std::deque<TWatchResultNode>& WatchQueue() const { return queue_; }
    const std::string& iniPath() const { return store_.path(); }
    WatchListStore& store() { return store_; }
    /// False while another process runs the watches of the same watcher.ini: nothing starts here.
    bool startsAllowed = true;
    /// How long ProcessWatchedFile waits for a file in use; FileInUseLimit unless a test shortens it.
    std::chrono::milliseconds fileInUseLimit = FileInUseLimit;
    /// The in-use check that can say it does not know; when unset, env.fileInUse decides alone.
    std::function<FileUse(const std::string&)> fileUse;
    /// QuietFilePeriod unless a test shortens it.
    std::chrono::milliseconds quietPeriod = QuietFilePeriod;
    /// Told the source of each watched file whose conversion failed, after its log line.
    std::function<void(const std::string& path)> onConversionFailed;
    WatchList& list() { return list_; }

private:
    void setStatus(std::size_t index, WatchStatus status);
    void stopRow(std::size_t index);
    void enqueue(const std::string& path, std::uint64_t watch);
    /// Catch-up: the row's matching files whose pictures are missing or older than the file.
    void queueExistingFiles(std::size_t index);
    /// False when the program began to end while waiting.
    bool waitUntilFileIsFree(const std::string& path);
    /// The modification time of the newest picture in the export folder of file under row's
    /// rule, -1 when there is none; nothing when the row could not convert it.
    std::optional<std::int64_t> newestPictureOf(const std::string& file, const WatchRow& row);
    void dropNodesOfGoneRows();
    /// The file and the list both changed: the user's file stays and is read again, the list goes
    /// beside it (watcher.ini.pictavo-<time>); logged and shown, not counted as an error.
    void keepBothVersions();

    jobs::JobEnvironment& env_;
    WatchList& list_;
    jobs::FileFinder& finder_;
    MainThreadHandoff& mainThread_;
    WatchListStore store_;
    WatchTray* tray_;
    bool shuttingDown_ = false;
    /// The row (by id) whose Edit Watch dialog is open: a re-read file may move it.
    std::uint64_t editing_ = 0;
    std::deque<TWatchResultNode> queue_;
    /// The nodes waiting in the queue, as watch and path.
    std::unordered_set<std::string> queued_;
    bool processing_ = false;
    /// The node (as watch and path) whose file is waited for before its conversion.
    std::string waitingFor_;
    /// The files (as watch and path) this run took to convert, with their modification time and
    /// size then.
    std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> taken_;
    static constexpr std::size_t MaxTakenFiles = 100000;
    /// The files of each watch (by id) that are converting now; more than one when several offices run.
    std::unordered_map<std::uint64_t, int> converting_;
};

}  // namespace pictavo::watch
