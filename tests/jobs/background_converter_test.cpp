/*
 * Checks BackgroundConverter, which wraps another converter and runs its conversions on a worker
 * thread while the calling thread keeps processing messages through a pump. Engines built on
 * FakeConverter hold a conversion or a version question until the test releases them. This lets
 * the tests see that the caller pumps while it waits, and that exceptions and error texts come
 * back to the caller. They also check that a conversion started from inside the pump runs after
 * the one in flight, and that HostVersion gives up after a set wait without blocking later calls.
 */
#include "jobs/background_converter.h"

#include "support/fake_converter.h"
#include "support/fake_ui_host.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace pictavo::jobs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

/// Holds each conversion until the test lets it go, and notes the thread it ran on.
class HeldEngine : public test::FakeConverter {
public:
    // Records the worker's thread. If hold is set, it sleeps in 1 ms steps until released or 10
    // seconds have passed, so a test that never releases still ends. The base converter then does
    // the work.
    bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                         const std::string& options, std::string& errorText) override {
        thread = std::this_thread::get_id();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (hold && !released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return FakeConverter::ConvertDocument(source, destination, formatCode, options, errorText);
    }
    bool hold = false;
    // Atomic because the test's thread sets it while the worker polls it.
    std::atomic<bool> released{false};
    std::thread::id thread;
};

TEST(BackgroundConverterTest, TheCallerKeepsProcessingMessagesWhileTheWorkerConverts) {
    test::TempDir dir;
    HeldEngine inner;
    inner.hold = true;
    test::FakeMessagePump pump;
    // The engine is released only on the third processing round, so the conversion can finish only
    // if the caller pumped at least three times.
    pump.onProcess = [&] {
        if (pump.processed == 3) inner.released = true;
    };
    BackgroundConverter engine(inner, pump);
    // "stale" shows that a successful call clears the error text.
    std::string error = "stale";
    EXPECT_TRUE(engine.ConvertDocument(dir.path() + "a.ppt", dir.path() + "a.jpg", "17", "", error));
    EXPECT_EQ(error, "");
    EXPECT_GE(pump.processed, 3);
    EXPECT_NE(inner.thread, std::this_thread::get_id());
    EXPECT_EQ(test::readFile(dir.path() + "a.jpg"), "converted " + dir.path() + "a.ppt");
}

TEST(BackgroundConverterTest, WhatTheEngineThrowsReachesTheCaller) {
    HeldEngine inner;
    test::FakeMessagePump pump;
    BackgroundConverter engine(inner, pump);
    std::string error;
    // The converter throws for the throw path, and the runtime_error must reach the calling thread
    // with its message intact.
    EXPECT_THAT([&] { engine.ConvertDocument("/in/throw.ppt", "/out/throw.jpg", "17", "", error); },
                ThrowsMessage<std::runtime_error>(HasSubstr("is not a valid integer value")));
    // With no host, EnsureHost fails with a "Can not load" message, and ReleaseHost reaches the
    // inner engine exactly once.
    inner.hostAvailable = false;
    EXPECT_FALSE(engine.EnsureHost(error));
    EXPECT_THAT(error, HasSubstr("Can not load"));
    engine.ReleaseHost();
    EXPECT_EQ(inner.releaseCalls, 1);
}

TEST(BackgroundConverterTest, ACallMadeWhileMessagesAreProcessedRunsAfterTheOneInFlight) {
    test::TempDir dir;
    HeldEngine inner;
    test::FakeMessagePump pump;
    BackgroundConverter engine(inner, pump);
    bool nestedDone = false;
    // On the first processing round, while a.ppt is in flight, a second conversion starts from
    // inside the pump; it must finish, and the inner engine must record it after a.
    pump.onProcess = [&] {
        if (pump.processed != 1) return;
        std::string error;
        nestedDone = engine.ConvertDocument(dir.path() + "b.ppt", dir.path() + "b.jpg", "17", "", error);
    };
    // Released from the start, so the first conversion does not wait on the test.
    inner.hold = true;
    inner.released = true;
    std::string error;
    EXPECT_TRUE(engine.ConvertDocument(dir.path() + "a.ppt", dir.path() + "a.jpg", "17", "", error));
    EXPECT_TRUE(nestedDone);
    ASSERT_EQ(inner.calls.size(), 2u);
    EXPECT_EQ(inner.calls[0].source, dir.path() + "a.ppt");
    EXPECT_EQ(inner.calls[1].source, dir.path() + "b.ppt");
}

/// An office whose version question hangs until the test lets it go.
class HungVersionEngine : public test::FakeConverter {
public:
    // Blocks on the condition variable until letItGo, then answers a fixed version.
    std::optional<std::string> HostVersion() override {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return letGo; });
        return "7.4.7.2";
    }
    // letGo is set under the lock and waiters are notified after the lock is dropped; the
    // predicate in the wait keeps a spurious wakeup from ending it early.
    void letItGo() {
        {
            std::lock_guard lock(mutex);
            letGo = true;
        }
        released.notify_all();
    }
    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false;
};

TEST(BackgroundConverterTest, TheVersionQuestionGivesUpOnAnOfficeThatDoesNotAnswer) {
    test::TempDir dir;
    HungVersionEngine inner;
    test::FakeMessagePump pump;
    // The third argument sets the 50 ms wait after which the version question is given up.
    BackgroundConverter engine(inner, pump, std::chrono::milliseconds(50));
    // Returns although the worker is still stuck in the question.
    EXPECT_EQ(engine.HostVersion(), std::nullopt);
    EXPECT_GE(pump.processed, 1) << "the window stays alive while it waits";

    // The late answer is dropped, and the worker goes on with what comes next.
    inner.letItGo();
    std::string error;
    // The conversion succeeds after the hung question, so the worker was not left blocked; the
    // next HostVersion then returns the real answer.
    EXPECT_TRUE(engine.ConvertDocument(dir.path() + "a.ppt", dir.path() + "a.jpg", "17", "", error)) << error;
    EXPECT_EQ(engine.HostVersion(), "7.4.7.2");
}

TEST(BackgroundConverterTest, TheVersionQuestionPassesTheAnswerOrItsAbsenceOn) {
    test::FakeConverter inner;
    test::FakeMessagePump pump;
    BackgroundConverter engine(inner, pump);
    EXPECT_EQ(engine.HostVersion(), std::nullopt);
    inner.version = "24.2.1";
    EXPECT_EQ(engine.HostVersion(), "24.2.1");
    // Both questions reach the inner engine, and neither starts the host.
    EXPECT_EQ(inner.versionCalls, 2);
    EXPECT_EQ(inner.ensureCalls, 0) << "asking never starts an office";
}

}  // namespace
}  // namespace pictavo::jobs
