#pragma once

#include "common/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace pictavo::watch {

/// Tells when a file has come to rest, for writers the in-use check cannot see (another user's
/// process, a file system without leases): its size and modification time stayed the same for a
/// while, and no write seen through inotify waits for its close.
class QuietFile {
public:
    using Clock = std::chrono::steady_clock;

    QuietFile(std::string path, std::chrono::milliseconds period);

    /// Looks at the file again; true once it has been at rest for the whole period.
    bool settled(Clock::time_point now);

private:
    void readEvents();

    std::string path_;
    std::chrono::milliseconds period_;
    UniqueFd inotify_;
    bool writePending_ = false;
    bool seen_ = false;
    std::int64_t size_ = -1;
    std::int64_t modifiedNs_ = -1;
    Clock::time_point since_{};
};

}  // namespace pictavo::watch
