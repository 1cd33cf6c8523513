#pragma once

#include "engine/mu_macro.h"
#include "engine/window_system.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace pictavo {
class MessagePump;
}

namespace pictavo::engine {

class ProcessTable;

/// A watchdog that answers a dialog box a guarded call might show: every 50 ms it looks for a
/// matching window and, when one appears while it is armed, plays a macro on it, once.
///
/// Created suspended (active, time limit 2000 ms); Arm starts the thread, whose every pass is one
/// Step. Disarm never blocks. The destructor disarms and waits for the thread, so the object stays
/// valid until the thread has ended; only a macro already being played can make that wait longer
/// than a moment.
class TThreadSendKey {
public:
    /// pump, when given, is asked shuttingDown() from the watchdog thread, so that must be thread-safe.
    TThreadSendKey(WindowSystem& windows, ProcessTable& processes, const MessagePump* pump = nullptr);
    ~TThreadSendKey();
    TThreadSendKey(const TThreadSendKey&) = delete;
    TThreadSendKey& operator=(const TThreadSendKey&) = delete;

    /// Stores the criteria, the macro and the limit, then starts the thread. A negative limit
    /// raises std::out_of_range; a second Arm raises std::logic_error.
    void Arm(const std::string& windowProcess, const std::string& windowText, const std::string& ownerProcess,
             const std::string& ownerText, const std::string& macro, std::int64_t timeLimitMs);
    /// Arm without the thread, for a caller that runs the passes itself with Step.
    void Configure(const std::string& windowProcess, const std::string& windowText, const std::string& ownerProcess,
                   const std::string& ownerText, const std::string& macro, std::int64_t timeLimitMs);
    /// One pass, elapsed after the watch began: looks for the window once. When the watch is over
    /// (a window found, disarmed, the limit reached, the program shutting down) it plays the macro
    /// if it still may, ends, and returns false; true while the watch goes on.
    bool Step(std::chrono::milliseconds elapsed);
    /// Clears active and wakes the thread; valid at any time, also after the thread has ended.
    void Disarm();

    bool Active() const;
    std::uint32_t TimeLimit() const;
    /// The error text of the macro played, empty when none was played or it succeeded.
    std::string LastMacroError() const;
    /// True once the thread has run to its end.
    bool Ended() const;
    /// Waits until the thread has ended or the wait is over; true when it has ended.
    bool WaitEnded(std::chrono::milliseconds wait) const;

private:
    void run();
    void finish(WindowId found);

    WindowSystem& windows_;
    ProcessTable& processes_;
    const MessagePump* pump_;
    TMUMacro macroPlayer_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool active_ = true;
    bool armed_ = false;
    bool ended_ = false;
    std::uint32_t timeLimit_ = 2000;
    std::string windowProcess_, windowText_, ownerProcess_, ownerText_, macro_;
    std::string lastMacroError_;
    std::thread thread_;
};

}  // namespace pictavo::engine
