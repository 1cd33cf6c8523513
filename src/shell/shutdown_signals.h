#pragma once

#include "common/event_loop.h"
#include "common/unique_fd.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace pictavo::shell {

/// Turns SIGTERM and SIGINT into a shutdown request of the loop, whichever thread receives them,
/// and, when asked, SIGHUP ("systemctl reload") into a reload request that wakes the loop.
/// A handler rather than a blocked mask, because a mask would be inherited by the office and the
/// converter programs the run starts, which then could not be stopped. One at a time per process;
/// the previous handlers come back on destruction.
class ShutdownSignals {
public:
    enum class Hangup { Default, Reload };
    explicit ShutdownSignals(EventLoop& loop, Hangup hangup = Hangup::Default);
    ~ShutdownSignals();
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    /// The signal that asked for the shutdown, 0 while none did.
    int received() const { return received_; }
    /// True once per SIGHUP received since the last call.
    bool takeReloadRequest() { return reloadRequested_.exchange(false); }

private:
    EventLoop& loop_;
    PipeFds signalPipe_;
    UniqueFd stopFd_;
    std::atomic<int> received_{0};
    std::atomic<bool> reloadRequested_{false};
    Hangup hangup_;
    std::thread reader_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
    struct sigaction previousHup_ {};
};

}  // namespace pictavo::shell
