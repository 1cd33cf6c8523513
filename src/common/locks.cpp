/*
 * Takes per-user advisory locks on files with flock and decides which folder those lock files live
 * in. Each acquire variant opens the lock file through openLockFile, creating it if needed, then
 * asks flock for a shared or exclusive lock: blocking, polled against a give-up test, or tried
 * once. The FileLock returned owns the descriptor, so the lock lasts as long as that descriptor.
 * lockFolderFor picks the user's runtime folder when it is a real folder of theirs, else a private
 * "locks" folder of the state folder, and the path helpers append fixed file names to it.
 */
#include "common/locks.h"

#include "common/create_folders.h"
#include "common/paths.h"
#include "common/state_folders.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace pictavo {

namespace {

// Mode 0600 leaves a newly created lock file to its owner alone; O_CLOEXEC keeps the descriptor,
// and the lock on it, from passing to programs started through exec.
UniqueFd openLockFile(const std::string& path) {
    // O_NOFOLLOW: a planted symlink must not make us create or lock another file.
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) throw std::system_error(errno, std::generic_category(), "Cannot open lock file \"" + path + "\"");
    return fd;
}

int operationOf(FileLock::Mode mode) { return mode == FileLock::Mode::Exclusive ? LOCK_EX : LOCK_SH; }

}  // namespace

FileLock FileLock::acquire(const std::string& path, Mode mode) {
    UniqueFd fd = openLockFile(path);
    // A signal during the wait gives EINTR and the wait starts again; any other failure is thrown
    // with the path.
    while (flock(fd.get(), operationOf(mode)) != 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "Cannot lock \"" + path + "\"");
    }
    return FileLock(std::move(fd));
}

FileLock FileLock::acquire(const std::string& path, Mode mode, const std::function<bool()>& giveUp) {
    // Polled: a blocking flock is restarted after our own signal handlers and would outlast a stop.
    constexpr std::chrono::milliseconds Poll{50};
    UniqueFd fd = openLockFile(path);
    while (flock(fd.get(), operationOf(mode) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) throw std::system_error(errno, std::generic_category(), "Cannot lock \"" + path + "\"");
        // giveUp is asked only after a refused try, so a lock that is free on the first try is
        // granted even when giveUp would already say true.
        if (giveUp()) throw std::system_error(EINTR, std::generic_category(), "Cannot lock \"" + path + "\"");
        std::this_thread::sleep_for(Poll);
    }
    return FileLock(std::move(fd));
}

FileLock FileLock::tryAcquire(const std::string& path, Mode mode) {
    UniqueFd fd = openLockFile(path);
    // Every flock failure here, not only a lock held by others, ends in an unheld FileLock.
    if (flock(fd.get(), operationOf(mode) | LOCK_NB) != 0) return FileLock();
    return FileLock(std::move(fd));
}

bool FileLock::sharedWithOthers() {
    if (!fd_) return false;
    // The shared-to-exclusive conversion succeeds without waiting only when no other descriptor
    // holds the lock; it is then turned straight back to shared, so the caller keeps the hold it
    // had.
    if (flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        while (flock(fd_.get(), LOCK_SH) != 0 && errno == EINTR) {
        }
        return false;
    }
    // A refused conversion may have dropped our own hold; take it again.
    while (flock(fd_.get(), LOCK_SH) != 0 && errno == EINTR) {
    }
    return true;
}

// A runtime folder counts only when lstat shows a directory owned by uid: with uid 1000 and root
// "/run/user" the result is "/run/user/1000/". Otherwise the state folder's "locks" is created
// with mode 0700 and checked the same way, and failing that check throws ENOTDIR.
std::string lockFolderFor(unsigned uid, const std::string& runtimeRoot, const std::string& stateFolder) {
    const std::string runtime = paths::withTrailingSeparator(runtimeRoot) + std::to_string(uid);
    struct stat info {};
    // lstat: a link planted there by someone else must not lead our locks elsewhere.
    if (lstat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid)
        return paths::withTrailingSeparator(runtime);
    const std::string own = paths::withTrailingSeparator(stateFolder) + "locks";
    createFolders(own, 0700);
    if (lstat(own.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        throw std::system_error(ENOTDIR, std::generic_category(), "Cannot use lock folder \"" + own + "\"");
    // Both branches end in "/" so callers can append bare file names.
    return own + "/";
}

std::string lockFolder() { return lockFolderFor(getuid(), "/run/user", stateFolder()); }

std::string commandLineLockPath() { return lockFolder() + "Pictavo.lock"; }
std::string folderWatchLockPath() { return lockFolder() + "Pictavo-FolderWatch.lock"; }
std::string desktopSocketPath() { return lockFolder() + "Pictavo-Desktop.socket"; }

}  // namespace pictavo
