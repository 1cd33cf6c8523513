/*
 * Hands every Converter call to one worker thread through a queue guarded by mutex_ and signalled
 * by changed_. run, runWithin and StartHost append a shared Call and wake the worker, and work()
 * takes the calls from the front one at a time. The worker runs each body with the lock released,
 * then stores its exception and done flag under the lock. wait() alternates between processing the
 * caller's pending messages and waiting up to PumpInterval on changed_, so a message handled in
 * between may queue a call of its own behind the one being waited for.
 */
#include "jobs/background_converter.h"

namespace pictavo::jobs {

BackgroundConverter::BackgroundConverter(Converter& converter, MessagePump& pump,
                                         std::chrono::milliseconds versionTimeLimit)
    : converter_(converter), pump_(pump), versionTimeLimit_(versionTimeLimit), worker_([this] { work(); }) {}

// Sets stop_, then joins the worker; work() returns only once the queue is empty, so calls still
// queued run before destruction finishes.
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
        // Wakes on a new call or on stop; with stop_ set but calls still queued, it keeps working
        // through them.
        changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        std::shared_ptr<Call> call = queue_.front();
        queue_.pop_front();
        // The body runs unlocked, so callers can queue calls and poll done while a long conversion
        // runs.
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
        // Wakes every waiter; each one checks only its own call's done flag.
        changed_.notify_all();
    }
}

void BackgroundConverter::run(std::function<void()> body) {
    // A call made by a message processed while another call waits is queued behind it; the
    // worker takes them in order, and each caller returns once its own call is done.
    auto call = std::make_shared<Call>(Call{std::move(body), false, nullptr});
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(call);
    }
    changed_.notify_all();
    // A time_point::max() deadline is never reached, so this waits until the worker has run the
    // call, however long it takes.
    wait(call, std::chrono::steady_clock::time_point::max());
    if (call->error) std::rethrow_exception(call->error);
}

bool BackgroundConverter::runWithin(std::function<void()> body, std::chrono::milliseconds limit) {
    auto call = std::make_shared<Call>(Call{std::move(body), false, nullptr});
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(call);
    }
    changed_.notify_all();
    // Unlike run, an error the body throws is never rethrown here; the answer is only whether the
    // call finished in time.
    return wait(call, std::chrono::steady_clock::now() + limit);
}

bool BackgroundConverter::wait(const std::shared_ptr<Call>& call, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    while (!call->done) {
        // Checked before each pump round, so a call already done returns true even when the
        // deadline has passed.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        lock.unlock();
        // Processed without the lock, because a message handler may itself call run and need
        // mutex_ to queue.
        pump_.processPendingMessages();
        lock.lock();
        changed_.wait_for(lock, PumpInterval, [&call] { return call->done; });
    }
    return true;
}

void BackgroundConverter::SetImageSettings(const engine::ImageSettings& settings) {
    // Capturing by reference is sound only because run does not return before the worker has
    // finished the body.
    run([&] { converter_.SetImageSettings(settings); });
}

void BackgroundConverter::SetRestartAfterDocuments(int documents) {
    run([&] { converter_.SetRestartAfterDocuments(documents); });
}

bool BackgroundConverter::EnsureHost(std::string& errorText) {
    bool ok = false;
    run([&] { ok = converter_.EnsureHost(errorText); });
    return ok;
}

void BackgroundConverter::StartHost(std::function<void()> started) {
    // The callback is moved into the lambda, because this frame is gone long before the worker
    // runs it.
    auto call = std::make_shared<Call>(Call{[this, started = std::move(started)] { converter_.StartHost(started); },
                                            false, nullptr});
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(call);
    }
    changed_.notify_all();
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

std::optional<std::string> BackgroundConverter::HostVersion() {
    // Owned by the call, not by this frame: the worker may answer after the caller gave up.
    auto answer = std::make_shared<std::optional<std::string>>();
    bool answered = runWithin(
        [this, answer] {
            try {
                *answer = converter_.HostVersion();
            } catch (const std::exception&) {
            }
        },
        versionTimeLimit_);
    // A late answer is written into the shared optional and discarded; an exception from the
    // converter also leaves it empty.
    if (!answered) return std::nullopt;
    return *answer;
}

}  // namespace pictavo::jobs
