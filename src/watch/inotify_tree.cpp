/*
 * Turns the inotify events of one folder tree into change records. open watches every folder.
 * handle translates each raw event: it pairs "moved from" with "moved to" by cookie and gives new
 * sub-folders their own watches. After a queue overflow, resync repairs the watches and rescans
 * for files modified since the last drain. The caller must call queueDrained after each empty read
 * and expireMoves as move deadlines pass. scanned_ drops events already covered by a scan,
 * reported_ keeps a rescan from repeating names, and arriving_ swallows the first close-write
 * after an add.
 */
#include "watch/inotify_tree.h"

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <utility>

namespace pictavo::watch {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::int64_t wallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

InotifyTree::InotifyTree(WatchOps& ops, std::string root, bool subTree, std::uint32_t changeMask)
    : ops_(ops),
      root_(std::move(root)),
      subTree_(subTree),
      fileNames_(changeMask & change_mask::FileName),
      dirNames_(changeMask & change_mask::DirName),
      // Name events are always needed below the root to follow sub-folders.
      kernelMask_(inotifyMaskFor(changeMask) | IN_DELETE_SELF | IN_MOVE_SELF |
                  (subTree ? IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO : 0)) {}

bool InotifyTree::open() {
    lastDrainNs_ = wallClockNs();
    if (!addTree("", nullptr)) return false;
    // addTree("") stored the root under the empty relative name and every sub-folder ends in "/",
    // so this search always finds the root's descriptor.
    rootWd_ = std::find_if(folders_.begin(), folders_.end(), [](const auto& f) { return f.second.empty(); })->first;
    return true;
}

bool InotifyTree::takeWatchLimitNews() { return std::exchange(watchLimitNews_, false); }

void InotifyTree::emit(std::vector<ChangeRecord>& out, std::uint32_t action, const std::string& name, bool folder) {
    if (!reported(folder)) return;
    out.push_back({action, name});
    // The time recorded here lets a later rescan skip names already reported.
    if (!folder && (action == change_action::Added || action == change_action::RenamedNewName)) noteReported(name);
    if (!folder && action == change_action::Added) {
        // Clearing the whole set when full means the closing write of those files is later
        // reported as Modified.
        if (arriving_.size() >= MaxArriving) arriving_.clear();
        arriving_.insert(name);
    }
}

void InotifyTree::noteReported(const std::string& name) { reported_[name] = wallClockNs(); }

bool InotifyTree::addTree(const std::string& folder, std::vector<ChangeRecord>* out) {
    int wd = ops_.addWatch(root_ + folder, kernelMask_);
    if (wd < 0) {
        // Only the first ENOSPC raises the news flag, so takeWatchLimitNews reports the limit
        // once.
        if (wd == -ENOSPC && !watchLimit_) watchLimit_ = watchLimitNews_ = true;
        return false;
    }
    folders_[wd] = folder;
    // With no sub-folders and nothing to report, only the folder itself needs a watch, so it is
    // not listed.
    if (!subTree_ && !out) return true;
    for (const auto& entry : ops_.list(root_ + folder)) {
        std::string name = folder + entry.name;
        if (out) {
            // The entry's own create event may still be queued; arrived drops it through scanned_.
            scanned_.insert(name);
            emit(*out, change_action::Added, name, entry.folder);
        }
        // A sub-folder that cannot be watched is skipped and the walk goes on.
        if (entry.folder && subTree_) addTree(name + "/", out);
    }
    return true;
}

void InotifyTree::dropTree(const std::string& folder) {
    for (auto it = folders_.begin(); it != folders_.end();) {
        // Folders end in "/", so dropping "a/" also drops "a/b/" but leaves "ab/".
        if (startsWith(it->second, folder)) {
            ops_.removeWatch(it->first);
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyTree::renameTree(const std::string& from, const std::string& to) {
    for (auto& [wd, folder] : folders_)
        if (startsWith(folder, from)) folder = to + folder.substr(from.size());
}

void InotifyTree::resync(std::vector<ChangeRecord>& out) {
    // Events were lost: folders made meanwhile have no watch yet, and files that arrived meanwhile
    // were never told. Only files modified since the queue was last read empty can be among them.
    if (rootGone_) return;
    // Re-adding from the root updates the existing watches and creates watches for folders made
    // while events were lost.
    if (subTree_) addTree("", nullptr);
    std::set<std::string> folders;
    // Each distinct folder name is rescanned once.
    for (const auto& [wd, folder] : folders_) folders.insert(folder);
    for (const auto& folder : folders) rescanFolder(folder, out);
}

void InotifyTree::rescanFolder(const std::string& folder, std::vector<ChangeRecord>& out) {
    // For example, with the last drain at 100.0 s, a file stamped 99.4 s is still reported and one
    // stamped 98.9 s is not.
    const std::int64_t since = lastDrainNs_ - OverflowSlackNs;
    for (const auto& entry : ops_.list(root_ + folder)) {
        if (entry.folder) continue;
        std::string name = folder + entry.name;
        if (reported_.count(name)) continue;
        // An unreadable time is -1, which is always before since, so that file is skipped.
        if (ops_.modifiedNs(root_ + name) < since) continue;
        scanned_.insert(name);
        emit(out, change_action::Added, name, false);
    }
}

void InotifyTree::arrived(const std::string& name, bool folder, std::vector<ChangeRecord>& out) {
    // A successful erase means a scan already reported this entry, and this event is its
    // duplicate.
    if (scanned_.erase(name)) return;
    emit(out, change_action::Added, name, folder);
    // The new folder is scanned with out given, because its files arrived before it had a watch.
    if (folder && subTree_) addTree(name + "/", &out);
}

void InotifyTree::removedMove(const PendingMove& move, std::vector<ChangeRecord>& out) {
    emit(out, change_action::Removed, move.name, move.folder);
    if (move.folder) dropTree(move.name + "/");
}

void InotifyTree::handle(const RawEvent& event, Clock::time_point now, std::vector<ChangeRecord>& out) {
    // An overflow event carries no watch descriptor, so it is handled before the lookup.
    if (event.mask & IN_Q_OVERFLOW) {
        ++overflows_;
        resync(out);
        return;
    }
    auto watched = folders_.find(event.wd);
    // Events from watches already dropped are ignored.
    if (watched == folders_.end()) return;
    if (event.mask & IN_IGNORED) {
        // IN_IGNORED means the kernel has removed the watch, so its descriptor is forgotten.
        if (event.wd == rootWd_) rootGone_ = true;
        folders_.erase(watched);
        return;
    }
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // A sub-folder's own removal or move is seen through its parent's events.
        if (event.wd == rootWd_) rootGone_ = true;
        return;
    }
    // An empty name means the event concerns the watched folder itself, not an entry in it.
    if (rootGone_ || event.name.empty()) return;

    bool folder = event.mask & IN_ISDIR;
    std::string name = watched->second + event.name;
    if (event.mask & IN_CREATE) {
        arrived(name, folder, out);
    } else if (event.mask & IN_MOVED_TO) {
        auto from = std::find_if(moves_.begin(), moves_.end(), [&](const auto& m) { return m.cookie == event.cookie; });
        if (from == moves_.end()) {
            arrived(name, folder, out);  // moved in from outside the tree
            return;
        }
        PendingMove move = *from;
        moves_.erase(from);
        // The old name can no longer be a scan duplicate. An unclosed arrival moves with the file,
        // so its first close still counts as part of its arrival.
        scanned_.erase(move.name);
        if (arriving_.erase(move.name)) arriving_.insert(name);
        if (folder) renameTree(move.name + "/", name + "/");
        emit(out, change_action::RenamedOldName, move.name, folder);
        emit(out, change_action::RenamedNewName, name, folder);
    } else if (event.mask & IN_MOVED_FROM) {
        // When the queue is full, the oldest unpaired move is reported as a removal to make room.
        if (moves_.size() >= MaxPendingMoves) {
            removedMove(moves_.front(), out);
            moves_.pop_front();
        }
        moves_.push_back({event.cookie, name, folder, now + MoveGrace});
    } else if (event.mask & IN_DELETE) {
        scanned_.erase(name);
        arriving_.erase(name);
        emit(out, change_action::Removed, name, folder);
    } else if (event.mask & IN_CLOSE_WRITE) {
        // The first write of a file reported as added belongs to its arrival; any later one
        // changed a file that was there.
        if (!arriving_.erase(name)) out.push_back({change_action::Modified, name});
    } else if (event.mask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) {
        // Modified records go out without the name filter that emit applies.
        out.push_back({change_action::Modified, name});
    }
}

void InotifyTree::queueDrained(std::int64_t wallNs) {
    // Once the queue has been read empty, no event for a scanned entry can still be waiting.
    scanned_.clear();
    lastDrainNs_ = wallNs;
    // A name reported long enough before the drain is older than any rescan looks back.
    for (auto it = reported_.begin(); it != reported_.end();)
        it = it->second < wallNs - 2 * OverflowSlackNs ? reported_.erase(it) : std::next(it);
}

void InotifyTree::expireMoves(Clock::time_point now, std::vector<ChangeRecord>& out) {
    // Moves are queued in order with the same grace period, so as long as now never goes back, the
    // front has the earliest deadline.
    while (!moves_.empty() && moves_.front().deadline <= now) {
        removedMove(moves_.front(), out);
        moves_.pop_front();
    }
}

std::optional<InotifyTree::Clock::time_point> InotifyTree::nextMoveDeadline() const {
    if (moves_.empty()) return std::nullopt;
    return moves_.front().deadline;
}

}  // namespace pictavo::watch
