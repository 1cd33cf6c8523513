#pragma once

#include "common/main_thread.h"
#include "common/ui_host.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace pictavo {

/// The main loop of a run without a window system: tasks posted by monitor threads are run when the
/// owning thread processes messages or waits for work.
class EventLoop : public MainThreadHandoff, public MessagePump {
public:
    void post(std::function<void()> task) override;

    /// Runs the tasks queued so far (not those they post in turn).
    void processPendingMessages() override;
    bool shuttingDown() const override;
    /// Ends waitForWork and makes shuttingDown() true; callable from any thread.
    void requestShutdown();

    /// Blocks until a task is queued, shutdown is requested or timeout passes; true when a task waits.
    bool waitForWork(std::chrono::milliseconds timeout);
    /// Processes tasks until done() holds or timeout passes; returns done(). For tests and tools.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool shutdown_ = false;
};

}  // namespace pictavo
