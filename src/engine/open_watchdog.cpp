#include "engine/open_watchdog.h"

#include "engine/send_key_thread.h"

namespace pictavo::engine {

namespace {

class SendKeyWatchdog final : public OpenWatchdog {
public:
    // No pump: the watchdog thread must not touch the interface's objects, and a shutdown
    // cannot be processed while the guarded call blocks the interface thread anyway.
    SendKeyWatchdog(WindowSystem& windows, ProcessTable& processes) : thread_(windows, processes, nullptr) {}
    void Arm(const std::string& windowProcess, const std::string& windowText, const std::string& ownerProcess,
             const std::string& ownerText, const std::string& macro, std::int64_t timeLimitMs) override {
        thread_.Arm(windowProcess, windowText, ownerProcess, ownerText, macro, timeLimitMs);
    }
    void Disarm() override { thread_.Disarm(); }

private:
    TThreadSendKey thread_;
};

}  // namespace

std::unique_ptr<OpenWatchdog> SendKeyWatchdogFactory::makeWatchdog() {
    return std::make_unique<SendKeyWatchdog>(windows_, processes_);
}

}  // namespace pictavo::engine
