/*
 * Runs a watchdog thread that polls a window system for a window matching process and text
 * criteria, and plays a macro on the window it finds. The mutex guards the flags, the time limit
 * and the last error. The criteria are written once in Configure, before any pass, and Step reads
 * them without the lock. run waits up to 50 ms per pass on the condition variable, then calls
 * Step; finish sets ended_, after which Step returns false at once.
 */
#include "engine/send_key_thread.h"

#include "common/ui_host.h"
#include "engine/process_finder.h"

#include <limits>
#include <stdexcept>

namespace pictavo::engine {

namespace {
constexpr std::chrono::milliseconds Pass{50};
}

TThreadSendKey::TThreadSendKey(WindowSystem& windows, ProcessTable& processes, const MessagePump* pump)
    : windows_(windows), processes_(processes), pump_(pump), macroPlayer_(windows) {}

TThreadSendKey::~TThreadSendKey() {
    Disarm();
    // The join keeps run from touching a destroyed object; the Disarm before it cuts the current
    // 50 ms wait short.
    if (thread_.joinable()) thread_.join();
}

void TThreadSendKey::Arm(const std::string& windowProcess, const std::string& windowText,
                         const std::string& ownerProcess, const std::string& ownerText, const std::string& macro,
                         std::int64_t timeLimitMs) {
    Configure(windowProcess, windowText, ownerProcess, ownerText, macro, timeLimitMs);
    // Configure throws before any thread starts, so a rejected or second Arm never replaces a
    // joinable thread_.
    thread_ = std::thread([this] { run(); });
}

void TThreadSendKey::Configure(const std::string& windowProcess, const std::string& windowText,
                               const std::string& ownerProcess, const std::string& ownerText,
                               const std::string& macro, std::int64_t timeLimitMs) {
    // Limits beyond the 32-bit range are rejected as well, since timeLimit_ holds 32 bits.
    if (timeLimitMs < 0 || timeLimitMs > std::numeric_limits<std::uint32_t>::max())
        throw std::out_of_range("Range check error");
    std::lock_guard lock(mutex_);
    if (armed_) throw std::logic_error("watchdog armed twice");
    windowProcess_ = windowProcess;
    windowText_ = windowText;
    ownerProcess_ = ownerProcess;
    ownerText_ = ownerText;
    macro_ = macro;
    timeLimit_ = static_cast<std::uint32_t>(timeLimitMs);
    armed_ = true;
}

void TThreadSendKey::Disarm() {
    {
        std::lock_guard lock(mutex_);
        active_ = false;
    }
    changed_.notify_all();
}

bool TThreadSendKey::Active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::uint32_t TThreadSendKey::TimeLimit() const {
    std::lock_guard lock(mutex_);
    return timeLimit_;
}

std::string TThreadSendKey::LastMacroError() const {
    std::lock_guard lock(mutex_);
    return lastMacroError_;
}

bool TThreadSendKey::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

bool TThreadSendKey::WaitEnded(std::chrono::milliseconds wait) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [this] { return ended_; });
}

void TThreadSendKey::run() {
    const auto start = std::chrono::steady_clock::now();
    do {
        std::unique_lock lock(mutex_);
        // Waiting on the flag rather than sleeping lets a disarm end the pass at once.
        changed_.wait_for(lock, Pass, [this] { return !active_; });
    } while (Step(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)));
}

bool TThreadSendKey::Step(std::chrono::milliseconds elapsed) {
    // The criteria are written before the passes begin and never change afterwards.
    if (Ended()) return false;
    WindowId found = NoWindow;
    bool over = !Active() || (pump_ && pump_->shuttingDown());
    if (!over) {
        found = FindMatchingWindow(windows_, processes_, windowProcess_, windowText_, ownerProcess_, ownerText_);
        // The window is looked for before the limit is checked, so a window appearing in the last
        // pass still gets the macro.
        over = found != NoWindow || elapsed >= std::chrono::milliseconds(timeLimit_);
    }
    if (!over) return true;
    finish(found);
    return false;
}

void TThreadSendKey::finish(WindowId found) {
    bool play = false;
    {
        std::lock_guard lock(mutex_);
        // A Disarm between the search and this check wins, and the macro is not played.
        play = active_ && found != NoWindow;
        if (!play) active_ = false;
    }
    if (play) {
        // Played outside the lock, so Disarm and the getters do not wait for the macro.
        std::string error = macroPlayer_.Play(found, macro_);
        std::lock_guard lock(mutex_);
        lastMacroError_ = std::move(error);
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

}  // namespace pictavo::engine
