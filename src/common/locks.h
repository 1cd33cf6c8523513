#pragma once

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
    /// Takes the lock only when nobody holds it against this mode; an unheld lock when it is taken.
    static FileLock tryAcquire(const std::string& path, Mode mode);

    FileLock() = default;
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    bool held() const { return fd_ >= 0; }
    void release();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// The folder of the lock files: $XDG_RUNTIME_DIR when set, else the state folder; ends in "/".
std::string lockFolder();
/// The lock that makes command-line runs wait for one another (the "Pictavo" mutex).
std::string commandLineLockPath();
/// The lock held shared while the program runs (the "Pictavo-FolderWatch" semaphore).
std::string folderWatchLockPath();

}  // namespace pictavo
