#pragma once

#include "common/clock.h"
#include "common/translate.h"
#include "watch/watch_list.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::watch {

inline constexpr std::string_view WatcherIniName = "watcher.ini";
/// Held by the one process of a user that runs the watches of the watcher.ini beside it.
inline constexpr std::string_view WatcherLockName = "watcher.ini.lock";
/// What the second process to start says; its watches stay stopped.
inline constexpr std::string_view WatchesTakenText =
    N_("Another Pictavo already runs the folder watches of this user; here they stay stopped.");

/// The lines of watcher.ini for the list: "record count2=" and the row count, then six lines per row.
std::vector<std::string> WatchListLines(const WatchList& list);

/// Replaces the file atomically with the list. A write that fails leaves the file as it was and is
/// not reported.
void SaveWatchList(const std::string& path, const WatchList& list);

/// Appends one idle row per stored watch. A missing or damaged file adds what could be read, silently.
/// A leading byte-order mark (editors add one) is not part of the first line.
void LoadWatchList(const std::string& path, WatchList& list);
/// The same from lines already read.
void LoadWatchListLines(std::vector<std::string> lines, WatchList& list);

/// watcher.ini as one run knows it: the bytes it last read or wrote, so that a save writes only
/// what the run changed and never replaces a file that someone edited meanwhile.
class WatchListStore {
public:
    enum class Saved {
        /// The file now holds the list.
        Written,
        /// The file already held the list; nothing was written.
        Unchanged,
        /// The file changed on disk since this run read or wrote it; it was kept as it is.
        KeptNewerFile,
        /// The write failed; the file is as it was.
        Failed,
    };

    explicit WatchListStore(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    /// LoadWatchList, remembering what was read.
    void load(WatchList& list);
    /// The rows the file holds now, remembering what was read; nullopt when it cannot be read.
    std::optional<WatchList> reread();
    Saved save(const WatchList& list);
    /// The file differs from what this run last read or wrote (an edit by hand, another program).
    bool changedOnDisk() const;
    /// True when list is what this run last read or wrote: nothing of it is unsaved.
    bool holds(const WatchList& list) const;
    /// Writes the list beside the file as "watcher.ini.pictavo-<yyyymmdd-hhnnss>", leaving the file
    /// alone; the path written, or empty when the write failed.
    std::string saveAside(const WatchList& list, TimePoint when) const;

    /// Told when a save kept a file changed on disk.
    std::function<void()> keptNewerFile;

private:
    std::optional<std::string> current() const;

    std::string path_;
    /// What this run last read or wrote; nullopt while the file did not exist.
    std::optional<std::string> known_;
};

}  // namespace pictavo::watch
