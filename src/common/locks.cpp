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
    while (flock(fd.get(), operationOf(mode)) != 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "Cannot lock \"" + path + "\"");
    }
    return FileLock(std::move(fd));
}

FileLock FileLock::tryAcquire(const std::string& path, Mode mode) {
    UniqueFd fd = openLockFile(path);
    if (flock(fd.get(), operationOf(mode) | LOCK_NB) != 0) return FileLock();
    return FileLock(std::move(fd));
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
