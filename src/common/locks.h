#pragma once

#include "common/unique_fd.h"

#include <functional>
#include <string>

namespace pictavo {

/// A lock on a per-user lock file, held from acquisition until destruction; the kernel lets it
/// go when the process dies, so a crashed run never blocks the next one.
class FileLock {
public:
    enum class Mode { Exclusive, Shared };

    /// Waits without time limit until the lock is granted. Throws std::system_error when the lock
    /// file cannot be opened.
    static FileLock acquire(const std::string& path, Mode mode);
    /// As acquire, but the wait ends when giveUp, asked between tries, says so: then it throws
    /// std::system_error with EINTR. For waits a stop signal must be able to end.
    static FileLock acquire(const std::string& path, Mode mode, const std::function<bool()>& giveUp);
    /// Takes the lock only when nobody holds it against this mode; an unheld lock when it is taken.
    static FileLock tryAcquire(const std::string& path, Mode mode);

    FileLock() = default;

    bool held() const { return static_cast<bool>(fd_); }
    /// For a shared lock: true when another process holds it too. Callers that may ask at the same
    /// time must take turns under a lock of their own, since the question briefly converts the lock.
    bool sharedWithOthers();
    void release() { fd_.reset(); }

private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

/// The folder of the per-user lock files, keyed on the user id alone so that runs from cron, ssh
/// and a desktop wait for one another: /run/user/<uid> when it is a folder of this user, else the
/// private folder "locks" of the state folder. Ends in "/".
std::string lockFolder();
/// lockFolder() with the runtime folders under runtimeRoot and the given state folder.
std::string lockFolderFor(unsigned uid, const std::string& runtimeRoot, const std::string& stateFolder);
/// The lock that makes command-line runs wait for one another, held exclusively by each.
std::string commandLineLockPath();
/// The lock every run holds shared while it lasts, so that other programs can tell that one runs.
std::string folderWatchLockPath();
/// The local socket on which the desktop program of this user takes files from "pictavo --add".
std::string desktopSocketPath();

}  // namespace pictavo
