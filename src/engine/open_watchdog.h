#pragma once

// The dialog watchdog as the driver uses it around the open: made fresh for every open, armed
// before the call and disarmed after it.

#include <cstdint>
#include <memory>
#include <string>

namespace pictavo::engine {

class WindowSystem;
class ProcessTable;

class OpenWatchdog {
public:
    virtual ~OpenWatchdog() = default;
    virtual void Arm(const std::string& windowProcess, const std::string& windowText, const std::string& ownerProcess,
                     const std::string& ownerText, const std::string& macro, std::int64_t timeLimitMs) = 0;
    virtual void Disarm() = 0;
};

class WatchdogFactory {
public:
    virtual ~WatchdogFactory() = default;
    /// A fresh, unarmed watchdog.
    virtual std::unique_ptr<OpenWatchdog> makeWatchdog() = 0;
};

/// TThreadSendKey watchdogs over a window system and a process table, which must outlive them.
class SendKeyWatchdogFactory final : public WatchdogFactory {
public:
    SendKeyWatchdogFactory(WindowSystem& windows, ProcessTable& processes) : windows_(windows), processes_(processes) {}
    std::unique_ptr<OpenWatchdog> makeWatchdog() override;

private:
    WindowSystem& windows_;
    ProcessTable& processes_;
};

}  // namespace pictavo::engine
