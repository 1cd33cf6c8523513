/*
 * Wraps one non-blocking inotify descriptor. It adds and removes folder watches under an optional
 * cap, reads raw events, and lists folders and reads modification times without following symbolic
 * links. watches_ holds the live watch descriptors. An entry is erased on removal or when the
 * kernel reports IN_IGNORED, so the cap counts only watches still alive.
 */
#include "watch/inotify_instance.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::watch {

InotifyInstance::InotifyInstance(std::size_t maxWatches)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), maxWatches_(maxWatches) {
    if (!fd_) throw std::system_error(errno, std::generic_category(), "inotify_init1");
}

InotifyInstance::~InotifyInstance() = default;

int InotifyInstance::addWatch(const std::string& folder, std::uint32_t mask) {
    // IN_ONLYDIR and IN_DONT_FOLLOW refuse anything but a real folder; IN_EXCL_UNLINK drops events
    // for entries already unlinked.
    int wd = inotify_add_watch(fd_.get(), folder.c_str(), mask | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK);
    // Failures come back as the negated errno, so callers tell them from a descriptor by sign.
    if (wd < 0) return -errno;
    // A descriptor already in the set updates an existing watch and does not count again. A new
    // one beyond the cap is removed at once and reported as -ENOSPC, the same code the kernel's
    // own limit gives.
    if (!watches_.count(wd) && watches_.size() >= maxWatches_) {
        inotify_rm_watch(fd_.get(), wd);
        return -ENOSPC;
    }
    watches_.insert(wd);
    return wd;
}

void InotifyInstance::removeWatch(int wd) {
    inotify_rm_watch(fd_.get(), wd);
    watches_.erase(wd);
}

std::vector<WatchOps::Entry> InotifyInstance::list(const std::string& folder) {
    std::vector<Entry> entries;
    UniqueFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd) return entries;
    DIR* dir = fdopendir(dirFd.get());
    if (!dir) return entries;
    // fdopendir now owns the descriptor; closedir below closes it.
    dirFd.release();  // the listing owns it now
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        bool isFolder = e->d_type == DT_DIR;
        // Where d_type is unknown, fstatat decides without following links; an entry that vanished
        // meanwhile counts as no folder.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({e->d_name, isFolder});
    }
    closedir(dir);
    return entries;
}

std::int64_t InotifyInstance::modifiedNs(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return -1;
    // -1 when lstat fails; 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool InotifyInstance::read(std::vector<RawEvent>& out) {
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    do {
        got = ::read(fd_.get(), buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    // With the non-blocking descriptor, nothing pending (EAGAIN) or any other failure returns
    // false.
    if (got <= 0) return false;
    for (char* p = buffer; p < buffer + got;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        // The kernel dropped this watch, so it no longer counts toward the cap.
        if (e->mask & IN_IGNORED) watches_.erase(e->wd);
        // The name is padded with NULs up to len.
        out.push_back({e->wd, e->mask, e->cookie, e->len ? std::string(e->name, strnlen(e->name, e->len)) : std::string()});
        // Each record is its header followed by len name bytes.
        p += sizeof(inotify_event) + e->len;
    }
    return true;
}

}  // namespace pictavo::watch
