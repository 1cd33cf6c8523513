/*
 * Decides when a file has stopped changing. Each call to settled drains inotify modify and
 * close-write events, then stats the file. The quiet period restarts whenever the size or
 * modification time differs from the last call, or a modify has not yet been followed by a close.
 */
#include "watch/quiet_file.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::watch {

QuietFile::QuietFile(std::string path, std::chrono::milliseconds period)
    : path_(std::move(path)), period_(period), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Without the descriptor only size and time are watched.
    if (inotify_ && inotify_add_watch(inotify_.get(), path_.c_str(), IN_MODIFY | IN_CLOSE_WRITE) < 0) inotify_.reset();
}

void QuietFile::readEvents() {
    if (!inotify_) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop instead of waiting.
        if (got <= 0) return;
        for (char* p = buffer; p < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // The kernel keeps the order: the last of a modify and a close tells the state.
            if (event->mask & IN_MODIFY) writePending_ = true;
            if (event->mask & IN_CLOSE_WRITE) writePending_ = false;
            // Each record is a header followed by len bytes of name.
            p += sizeof(inotify_event) + event->len;
        }
    }
}

bool QuietFile::settled(Clock::time_point now) {
    readEvents();
    struct stat st {};
    std::int64_t size = -1, modified = -1;
    // If stat fails, size and time stay -1, so a file that stays missing settles like any other.
    if (::stat(path_.c_str(), &st) == 0) {
        size = st.st_size;
        modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    if (!seen_ || size != size_ || modified != modifiedNs_ || writePending_) {
        seen_ = true;
        size_ = size;
        modifiedNs_ = modified;
        since_ = now;
        return false;
    }
    // For example, with a 500 ms period and the state first seen at t=0, a call at 300 ms returns
    // false and one at 500 ms returns true.
    return now - since_ >= period_;
}

}  // namespace pictavo::watch
