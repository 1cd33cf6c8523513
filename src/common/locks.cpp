#include "common/locks.h"

#include "common/paths.h"
#include "common/state_folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pictavo {

namespace {

int openLockFile(const std::string& path) {
    // O_NOFOLLOW: a planted symlink must not make us create or lock another file.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open lock file \"" + path + "\"");
    return fd;
}

int operationOf(FileLock::Mode mode) { return mode == FileLock::Mode::Exclusive ? LOCK_EX : LOCK_SH; }

}  // namespace

FileLock FileLock::acquire(const std::string& path, Mode mode) {
    int fd = openLockFile(path);
    while (flock(fd, operationOf(mode)) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category(), "Cannot lock \"" + path + "\"");
    }
    return FileLock(fd);
}

FileLock FileLock::tryAcquire(const std::string& path, Mode mode) {
    int fd = openLockFile(path);
    if (flock(fd, operationOf(mode) | LOCK_NB) != 0) {
        close(fd);
        return FileLock();
    }
    return FileLock(fd);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::release() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

std::string lockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info{};
        if (stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return paths::withTrailingSeparator(runtime);
    }
    return stateFolder();
}

std::string commandLineLockPath() { return lockFolder() + "Pictavo.lock"; }
std::string folderWatchLockPath() { return lockFolder() + "Pictavo-FolderWatch.lock"; }

}  // namespace pictavo
