#pragma once

#include "common/ui_host.h"
#include "jobs/converter.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace pictavo::jobs {

/// Runs every call of a converter on one worker thread of its own while the calling thread keeps
/// processing messages, so that a window stays alive during an export that takes seconds. Calls
/// keep their order and never overlap; what a call throws is thrown again to its caller.
class BackgroundConverter : public Converter {
public:
    /// How long the caller waits between two rounds of message processing.
    static constexpr std::chrono::milliseconds PumpInterval{10};

    BackgroundConverter(Converter& converter, MessagePump& pump);
    ~BackgroundConverter() override;
    BackgroundConverter(const BackgroundConverter&) = delete;
    BackgroundConverter& operator=(const BackgroundConverter&) = delete;

    void SetImageSettings(const engine::ImageSettings& settings) override;
    bool EnsureHost(std::string& errorText) override;
    bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                         const std::string& options, std::string& errorText) override;
    void ReleaseHost() override;

private:
    /// One call handed to the worker; it lives on its caller's stack until it is done.
    struct Call {
        const std::function<void()>& body;
        bool done = false;
        std::exception_ptr error;
    };

    void run(const std::function<void()>& body);
    void work();

    Converter& converter_;
    MessagePump& pump_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Call*> queue_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace pictavo::jobs
