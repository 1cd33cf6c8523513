/*
 * Gives the driver watchdogs whose only effect is to append one line to a list the factory owns. A
 * test therefore reads the arms and disarms of all the watchdogs as a single sequence, in call
 * order.
 */
#pragma once

// Watchdogs that only record how the driver arms and disarms them.

#include "engine/open_watchdog.h"

#include <memory>
#include <string>
#include <vector>

namespace pictavo::test {

class FakeWatchdogFactory : public engine::WatchdogFactory {
public:
    // Each new watchdog writes into the same events list, so the entries of several watchdogs
    // interleave in the order of the calls.
    std::unique_ptr<engine::OpenWatchdog> makeWatchdog() override { return std::make_unique<Watchdog>(events); }

    /// "Arm(windowProcess|windowText|ownerProcess|ownerText|macro|limit)" and "Disarm", in order,
    /// over every watchdog made.
    std::vector<std::string> events;

private:
    class Watchdog : public engine::OpenWatchdog {
    public:
        explicit Watchdog(std::vector<std::string>& events) : events_(events) {}
        void Arm(const std::string& windowProcess, const std::string& windowText, const std::string& ownerProcess,
                 const std::string& ownerText, const std::string& macro, std::int64_t timeLimitMs) override {
            events_.push_back("Arm(" + windowProcess + "|" + windowText + "|" + ownerProcess + "|" + ownerText + "|" +
                              macro + "|" + std::to_string(timeLimitMs) + ")");
        }
        void Disarm() override { events_.push_back("Disarm"); }

    private:
        // This is a reference into the factory's events, so the factory must outlive every
        // watchdog it made.
        std::vector<std::string>& events_;
    };
};

}  // namespace pictavo::test
