#include "jobs/background_converter.h"

namespace pictavo::jobs {

BackgroundConverter::BackgroundConverter(Converter& converter, MessagePump& pump)
    : converter_(converter), pump_(pump), worker_([this] { work(); }) {}

BackgroundConverter::~BackgroundConverter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void BackgroundConverter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Call* call = queue_.front();
        queue_.pop_front();
        lock.unlock();
        std::exception_ptr error;
        try {
            call->body();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        call->error = error;
        call->done = true;
        changed_.notify_all();
    }
}

void BackgroundConverter::run(const std::function<void()>& body) {
    // A call made by a message processed while another call waits is queued behind it; the
    // worker takes them in order, and each caller returns once its own call is done.
    Call call{body, false, nullptr};
    std::unique_lock lock(mutex_);
    queue_.push_back(&call);
    changed_.notify_all();
    while (!call.done) {
        lock.unlock();
        pump_.processPendingMessages();
        lock.lock();
        changed_.wait_for(lock, PumpInterval, [&call] { return call.done; });
    }
    lock.unlock();
    if (call.error) std::rethrow_exception(call.error);
}

void BackgroundConverter::SetImageSettings(const engine::ImageSettings& settings) {
    run([&] { converter_.SetImageSettings(settings); });
}

bool BackgroundConverter::EnsureHost(std::string& errorText) {
    bool ok = false;
    run([&] { ok = converter_.EnsureHost(errorText); });
    return ok;
}

bool BackgroundConverter::ConvertDocument(const std::string& source, const std::string& destination,
                                           const std::string& formatCode, const std::string& options,
                                           std::string& errorText) {
    bool ok = false;
    run([&] { ok = converter_.ConvertDocument(source, destination, formatCode, options, errorText); });
    return ok;
}

void BackgroundConverter::ReleaseHost() {
    run([&] { converter_.ReleaseHost(); });
}

}  // namespace pictavo::jobs
