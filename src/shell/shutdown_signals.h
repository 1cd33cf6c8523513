#pragma once

#include "common/unique_fd.h"
#include "shell/event_loop.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace pictavo::shell {

/// Turns SIGTERM and SIGINT into a shutdown request of the loop, whichever thread receives them.
/// A handler rather than a blocked mask, because a mask would be inherited by the office and the
/// converter programs the run starts, which then could not be stopped. One at a time per process;
/// the previous handlers come back on destruction.
class ShutdownSignals {
public:
    explicit ShutdownSignals(EventLoop& loop);
    ~ShutdownSignals();
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    /// The signal that asked for the shutdown, 0 while none did.
    int received() const { return received_; }

private:
    EventLoop& loop_;
    PipeFds signalPipe_;
    UniqueFd stopFd_;
    std::atomic<int> received_{0};
    std::thread reader_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

}  // namespace pictavo::shell
