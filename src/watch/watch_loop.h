#pragma once

#include "watch/event_loop.h"
#include "watch/watch_runtime.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace pictavo::watch {

/// Turns SIGTERM and SIGINT into a shutdown request of the loop. Construct it before any other
/// thread starts: it blocks both signals in the calling thread, and threads started later inherit
/// that, so only its own reader (through a signalfd) ever sees them.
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
    int signalFd_ = -1;
    int stopFd_ = -1;
    std::atomic<int> received_{0};
    std::thread reader_;
    sigset_t previous_;
};

/// The message loop of a run without windows: the monitors' hand-offs, then the watch queue while
/// the program is idle, until shutdown is requested.
void RunWatchLoop(WatchRuntime& runtime, EventLoop& loop);

}  // namespace pictavo::watch
