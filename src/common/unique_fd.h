#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace pictavo {

/// Owns one file descriptor and closes it on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    /// Closes now, for callers that must know whether the data reached the file: 0, or the errno of
    /// close (the descriptor is gone either way).
    int close() {
        if (fd_ < 0) return 0;
        const int failed = ::close(std::exchange(fd_, -1));
        return failed != 0 ? errno : 0;
    }

private:
    int fd_ = -1;
};

/// Both ends of a pipe.
struct PipeFds {
    UniqueFd read;
    UniqueFd write;
};

/// A new pipe; flags as pipe2 takes them (O_CLOEXEC, O_NONBLOCK for both ends). Throws std::system_error.
inline PipeFds makePipe(int flags = O_CLOEXEC) {
    int fds[2];
    if (::pipe2(fds, flags) != 0) throw std::system_error(errno, std::system_category(), "pipe");
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

/// Writes all of the text, resuming after interruptions and short writes; false with errno set on failure.
inline bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace pictavo
