#pragma once

#include "common/ui_host.h"
#include "jobs/converter.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pictavo::jobs {

/// Runs every call of a converter on one worker thread of its own while the calling thread keeps
/// processing messages, so that a window stays alive during an export that takes seconds. Calls
/// keep their order and never overlap; what a call throws is thrown again to its caller.
class BackgroundConverter : public Converter {
public:
    /// How long the caller waits between two rounds of message processing.
    static constexpr std::chrono::milliseconds PumpInterval{10};
    /// How long HostVersion waits: a report must not wait for a long export or a hung office.
    static constexpr std::chrono::milliseconds VersionTimeLimit{2000};

    BackgroundConverter(Converter& converter, MessagePump& pump,
                        std::chrono::milliseconds versionTimeLimit = VersionTimeLimit);
    ~BackgroundConverter() override;
    BackgroundConverter(const BackgroundConverter&) = delete;
    BackgroundConverter& operator=(const BackgroundConverter&) = delete;

    void SetImageSettings(const engine::ImageSettings& settings) override;
    void SetRestartAfterDocuments(int documents) override;
    bool EnsureHost(std::string& errorText) override;
    /// Queued like every call, but the caller does not wait for it.
    void StartHost(std::function<void()> started) override;
    bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                         const std::string& options, std::string& errorText) override;
    void ReleaseHost() override;
    /// None when the answer does not come within the time limit; the question then stays queued
    /// and its late answer is dropped.
    std::optional<std::string> HostVersion() override;

private:
    /// One call handed to the worker; shared, so that a caller that gives up can leave it behind.
    struct Call {
        std::function<void()> body;
        bool done = false;
        std::exception_ptr error;
    };

    void run(std::function<void()> body);
    /// Waits for the call at most limit; false when it was not done by then.
    bool runWithin(std::function<void()> body, std::chrono::milliseconds limit);
    /// Waits, processing messages, until the call is done or the deadline passes.
    bool wait(const std::shared_ptr<Call>& call, std::chrono::steady_clock::time_point deadline);
    void work();

    Converter& converter_;
    MessagePump& pump_;
    std::chrono::milliseconds versionTimeLimit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Call>> queue_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace pictavo::jobs
