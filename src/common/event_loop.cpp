/*
 * Runs posted tasks on the thread that owns the loop. post appends under the mutex and wakes
 * waiters. processPendingMessages takes the whole queue at once and runs it with the lock
 * released. runUntil alternates processing with short waits.
 */
#include "common/event_loop.h"

#include <algorithm>

namespace pictavo {

void EventLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void EventLoop::processPendingMessages() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping lets tasks post without deadlocking; what they post waits for the next call.
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
}

bool EventLoop::shuttingDown() const {
    std::lock_guard lock(mutex_);
    return shutdown_;
}

void EventLoop::requestShutdown() {
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
    }
    wake_.notify_all();
}

bool EventLoop::waitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, timeout, [&] { return !tasks_.empty() || shutdown_; });
    // Returns false after a shutdown or a timeout with nothing queued.
    return !tasks_.empty();
}

bool EventLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        processPendingMessages();
        // done() is checked after the tasks ran and before the deadline, so it wins even past the
        // deadline.
        if (done()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Bounded so that conditions that change outside this loop (a file closed) are seen too.
        waitForWork(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                             std::chrono::milliseconds(20)));
    }
}

}  // namespace pictavo
