#include "common/file_in_use.h"

#include "common/ui_host.h"
#include "common/unique_fd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool isNumber(const char* name) {
    if (!*name) return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

}  // namespace

bool openElsewhereByProcScan(dev_t device, ino_t inode, int ignoredFd) {
    DirHandle proc(opendir("/proc"));
    if (!proc) return false;
    const std::string self = std::to_string(getpid());
    while (dirent* process = readdir(proc.get())) {
        if (!isNumber(process->d_name)) continue;
        const bool isSelf = self == process->d_name;
        std::string fdFolder = std::string("/proc/") + process->d_name + "/fd/";
        // Processes of other users, or ones that ended meanwhile, are simply not seen.
        DirHandle fds(opendir(fdFolder.c_str()));
        if (!fds) continue;
        while (dirent* entry = readdir(fds.get())) {
            if (!isNumber(entry->d_name)) continue;
            if (isSelf && std::atoi(entry->d_name) == ignoredFd) continue;
            // The descriptor of the directory listing itself points at /proc, never at the file.
            struct stat target {};
            if (stat((fdFolder + entry->d_name).c_str(), &target) != 0) continue;
            if (target.st_dev == device && target.st_ino == inode) return true;
        }
    }
    return false;
}

namespace {

void ignoreLeaseBreak(int) {}

/// Checked on every lease rather than once: a test or a library may have put the default back.
void handleLeaseBreakSignal() {
    struct sigaction current {};
    if (sigaction(SIGIO, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = ignoreLeaseBreak;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGIO, &action, nullptr);
}

}  // namespace

int tryWriteLease(int fd) {
    handleLeaseBreakSignal();
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return errno;
    // An open that came in while we held the lease has started to break it: it is in use.
    const int held = fcntl(fd, F_GETLEASE);
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return held == F_WRLCK ? 0 : EAGAIN;
}

FileUseProbe::FileUseProbe()
    : FileUseProbe(tryWriteLease, openElsewhereByProcScan, [] { return Clock::now(); }) {}

FileUseProbe::FileUseProbe(LeaseTest lease, ProcScan scan, std::function<Clock::time_point()> now)
    : lease_(std::move(lease)), scan_(std::move(scan)), now_(std::move(now)) {}

FileUse FileUseProbe::scanned(const std::string& path, dev_t device, ino_t inode, int ignoredFd) {
    const auto now = now_();
    if (!scannedOnce_ || path != lastPath_ || now - lastScan_ >= ProcScanInterval) {
        lastFound_ = scan_(device, inode, ignoredFd);
        lastScan_ = now;
        lastPath_ = path;
        scannedOnce_ = true;
    }
    return lastFound_ ? FileUse::InUse : FileUse::Unknown;
}

FileUse FileUseProbe::operator()(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return FileUse::Free;

    // O_NONBLOCK keeps a FIFO from stalling us; the descriptor is only a probe.
    UniqueFd probe(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!probe) {
        // Another process holds a lease, which it can only do while it has the file open.
        if (errno == EWOULDBLOCK) return FileUse::InUse;
        // Unreadable for us (permissions): whether someone else holds it is still worth knowing.
        return scanned(path, info.st_dev, info.st_ino, -1);
    }

    // A write lease is granted only while no other descriptor of the file is open anywhere.
    const int refused = lease_(probe.get());
    if (refused == 0) return FileUse::Free;
    // EAGAIN: a conflicting open exists. EACCES: we neither own the file nor hold CAP_LEASE.
    // EINVAL: no leases on this file system or kind of file (or leases switched off).
    if (refused == EAGAIN) return FileUse::InUse;
    struct stat opened {};
    if (fstat(probe.get(), &opened) != 0) opened = info;
    return scanned(path, opened.st_dev, opened.st_ino, probe.get());
}

bool FileInUse(const std::string& path) { return FileUseProbe()(path) == FileUse::InUse; }

bool WaitWhileFileInUse(const std::function<bool(const std::string&)>& inUse, const std::string& path,
                        MessagePump& pump, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (inUse && inUse(path)) {
        pump.processPendingMessages();
        if (pump.shuttingDown()) return false;
        if (std::chrono::steady_clock::now() - start >= limit) break;
        std::this_thread::sleep_for(FileInUsePoll);
    }
    return true;
}

}  // namespace pictavo
