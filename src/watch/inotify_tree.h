#pragma once

#include "watch/change_kinds.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pictavo::watch {

/// What a watched tree needs from the kernel; InotifyInstance is the real one, tests give a fake.
class WatchOps {
public:
    struct Entry {
        std::string name;
        bool folder = false;
    };
    virtual ~WatchOps() = default;
    /// Watches folder (or updates its watch); the watch descriptor, or minus errno.
    virtual int addWatch(const std::string& folder, std::uint32_t mask) = 0;
    virtual void removeWatch(int wd) = 0;
    /// The entries of folder without "." and ".."; symbolic links count as files. Empty when unreadable.
    virtual std::vector<Entry> list(const std::string& folder) = 0;
    /// The file's modification time in nanoseconds since the epoch; -1 when it cannot be read.
    virtual std::int64_t modifiedNs(const std::string& path) = 0;
};

/// The system clock in nanoseconds since the epoch, as file times are kept.
std::int64_t wallClockNs();

/// One inotify event as read from the descriptor.
struct RawEvent {
    int wd = -1;
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    std::string name;
};

/// The folders of one watched tree and the translation of their inotify events into change records.
/// Inotify watches single folders, so every sub-folder gets its own watch, also those that appear
/// later; a folder that appears with content is scanned, because inotify never saw its files arrive.
class InotifyTree {
public:
    using Clock = std::chrono::steady_clock;
    /// How long a "moved from" waits for its "moved to"; the kernel queues both halves of a rename
    /// together, so an unpaired one after this long left the tree.
    static constexpr std::chrono::milliseconds MoveGrace{50};
    static constexpr std::size_t MaxPendingMoves = 1024;
    /// Files reported as added whose writer has not closed them yet, at most; past it they are
    /// forgotten, and their closing reported as a change.
    static constexpr std::size_t MaxArriving = 65536;

    /// How far before the last drain a lost file's time may lie: the kernel stamps files with a
    /// coarse clock.
    static constexpr std::int64_t OverflowSlackNs = 1'000'000'000;

    /// root ends in "/"; changeMask in the change_mask layout.
    InotifyTree(WatchOps& ops, std::string root, bool subTree, std::uint32_t changeMask);
    const std::string& root() const { return root_; }

    /// Watches the root and, with sub-folders, every folder below it. False when the root cannot be watched.
    bool open();
    void handle(const RawEvent& event, Clock::time_point now, std::vector<ChangeRecord>& out);
    /// Call after the kernel queue was read empty: duplicates of scanned entries can no longer come,
    /// and an overflow from here on can only have lost files modified since wallNs.
    void queueDrained(std::int64_t wallNs = wallClockNs());
    /// Reports moves whose other half did not come within MoveGrace as removals.
    void expireMoves(Clock::time_point now, std::vector<ChangeRecord>& out);
    std::optional<Clock::time_point> nextMoveDeadline() const;

    /// True once a folder could not be watched because the user's inotify watches ran out.
    bool watchLimitReached() const { return watchLimit_; }
    /// True once, right after the limit was first reached.
    bool takeWatchLimitNews();
    bool rootGone() const { return rootGone_; }
    std::size_t watchCount() const { return folders_.size(); }
    std::size_t overflows() const { return overflows_; }
    std::uint32_t kernelMask() const { return kernelMask_; }

private:
    struct PendingMove {
        std::uint32_t cookie;
        std::string name;
        bool folder;
        Clock::time_point deadline;
    };

    bool reported(bool folder) const { return folder ? dirNames_ : fileNames_; }
    void emit(std::vector<ChangeRecord>& out, std::uint32_t action, const std::string& name, bool folder);
    void arrived(const std::string& name, bool folder, std::vector<ChangeRecord>& out);
    /// Watches folder (relative, ending in "/") and, with sub-folders, those below it; with out given,
    /// reports what it finds inside as added.
    bool addTree(const std::string& folder, std::vector<ChangeRecord>* out);
    void dropTree(const std::string& folder);
    void renameTree(const std::string& from, const std::string& to);
    /// After an overflow: the watches repaired, and the files modified since the last drain that
    /// were not reported yet reported as added.
    void resync(std::vector<ChangeRecord>& out);
    void rescanFolder(const std::string& folder, std::vector<ChangeRecord>& out);
    void noteReported(const std::string& name);
    void removedMove(const PendingMove& move, std::vector<ChangeRecord>& out);

    WatchOps& ops_;
    std::string root_;
    bool subTree_;
    bool fileNames_;
    bool dirNames_;
    std::uint32_t kernelMask_;
    int rootWd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder relative to root, "" or ending in "/"
    std::deque<PendingMove> moves_;
    std::set<std::string> scanned_;  // entries reported by a scan whose own event may still be queued
    std::map<std::string, std::int64_t> reported_;  // names reported as arriving, when (wall clock)
    std::set<std::string> arriving_;  // files reported as added, until their writer closes them
    std::int64_t lastDrainNs_ = 0;
    bool watchLimit_ = false;
    bool watchLimitNews_ = false;
    bool rootGone_ = false;
    std::size_t overflows_ = 0;
};

}  // namespace pictavo::watch
