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
    if (!addTree("", nullptr)) return false;
    rootWd_ = std::find_if(folders_.begin(), folders_.end(), [](const auto& f) { return f.second.empty(); })->first;
    return true;
}

bool InotifyTree::takeWatchLimitNews() { return std::exchange(watchLimitNews_, false); }

void InotifyTree::emit(std::vector<ChangeRecord>& out, std::uint32_t action, const std::string& name, bool folder) {
    if (reported(folder)) out.push_back({action, name});
}

bool InotifyTree::addTree(const std::string& folder, std::vector<ChangeRecord>* out) {
    int wd = ops_.addWatch(root_ + folder, kernelMask_);
    if (wd < 0) {
        if (wd == -ENOSPC && !watchLimit_) watchLimit_ = watchLimitNews_ = true;
        return false;
    }
    folders_[wd] = folder;
    if (!subTree_ && !out) return true;
    for (const auto& entry : ops_.list(root_ + folder)) {
        std::string name = folder + entry.name;
        if (out) {
            scanned_.insert(name);
            emit(*out, change_action::Added, name, entry.folder);
        }
        if (entry.folder && subTree_) addTree(name + "/", out);
    }
    return true;
}

void InotifyTree::dropTree(const std::string& folder) {
    for (auto it = folders_.begin(); it != folders_.end();) {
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

void InotifyTree::resync() {
    // Events were lost: folders made meanwhile have no watch yet. Their files are not reported,
    // as lost events are not; only the watching is repaired.
    if (!rootGone_ && subTree_) addTree("", nullptr);
}

void InotifyTree::arrived(const std::string& name, bool folder, std::vector<ChangeRecord>& out) {
    if (scanned_.erase(name)) return;
    emit(out, change_action::Added, name, folder);
    if (folder && subTree_) addTree(name + "/", &out);
}

void InotifyTree::removedMove(const PendingMove& move, std::vector<ChangeRecord>& out) {
    emit(out, change_action::Removed, move.name, move.folder);
    if (move.folder) dropTree(move.name + "/");
}

void InotifyTree::handle(const RawEvent& event, Clock::time_point now, std::vector<ChangeRecord>& out) {
    if (event.mask & IN_Q_OVERFLOW) {
        ++overflows_;
        resync();
        return;
    }
    auto watched = folders_.find(event.wd);
    if (watched == folders_.end()) return;
    if (event.mask & IN_IGNORED) {
        if (event.wd == rootWd_) rootGone_ = true;
        folders_.erase(watched);
        return;
    }
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // A sub-folder's own removal or move is seen through its parent's events.
        if (event.wd == rootWd_) rootGone_ = true;
        return;
    }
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
        scanned_.erase(move.name);
        if (folder) renameTree(move.name + "/", name + "/");
        emit(out, change_action::RenamedOldName, move.name, folder);
        emit(out, change_action::RenamedNewName, name, folder);
    } else if (event.mask & IN_MOVED_FROM) {
        if (moves_.size() >= MaxPendingMoves) {
            removedMove(moves_.front(), out);
            moves_.pop_front();
        }
        moves_.push_back({event.cookie, name, folder, now + MoveGrace});
    } else if (event.mask & IN_DELETE) {
        scanned_.erase(name);
        emit(out, change_action::Removed, name, folder);
    } else if (event.mask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) {
        out.push_back({change_action::Modified, name});
    }
}

void InotifyTree::queueDrained() { scanned_.clear(); }

void InotifyTree::expireMoves(Clock::time_point now, std::vector<ChangeRecord>& out) {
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
