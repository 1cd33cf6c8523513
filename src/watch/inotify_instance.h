#pragma once

#include "common/unique_fd.h"
#include "watch/inotify_tree.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace pictavo::watch {

/// One inotify descriptor (non-blocking, closed on exec) and the kernel side of WatchOps.
class InotifyInstance : public WatchOps {
public:
    /// Throws std::system_error when no descriptor can be had (EMFILE: the user's instances ran out).
    /// Past maxWatches folders, adding a watch fails as if the system's limit were reached.
    explicit InotifyInstance(std::size_t maxWatches = SIZE_MAX);
    ~InotifyInstance() override;
    InotifyInstance(const InotifyInstance&) = delete;
    InotifyInstance& operator=(const InotifyInstance&) = delete;

    int fd() const { return fd_.get(); }
    int addWatch(const std::string& folder, std::uint32_t mask) override;
    void removeWatch(int wd) override;
    std::vector<Entry> list(const std::string& folder) override;
    std::int64_t modifiedNs(const std::string& path) override;
    /// Appends what one read returns; false when nothing was queued.
    bool read(std::vector<RawEvent>& out);

private:
    UniqueFd fd_;
    std::size_t maxWatches_;
    std::set<int> watches_;
};

}  // namespace pictavo::watch
