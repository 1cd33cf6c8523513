/*
 * Tests ConversionPool, which runs documents on a fixed number of converter slots made by a
 * factory and delivers each result through a ConsolePump. Results arrive in submission order, and
 * drain waits for all of them. The fake factory's setUp hook installs callbacks on each slot's
 * converter: one during the source export and one while pictures are written. These callbacks
 * coordinate through Events so a test can force one document to overtake another. Further tests
 * cover host checks on every slot and the parallel-conversion count taken from a setting or the
 * usable cores.
 */
#include "jobs/conversion_pool.h"

#include "common/console_ui.h"
#include "support/fake_converter.h"
#include "support/temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include <mutex>

namespace pictavo::jobs {
namespace {

/// A bound for waits on another thread's event; a correct pool never comes near it.
constexpr auto EventLimit = std::chrono::seconds(60);

/// Events that the pool's threads report and a test's converters wait for.
struct Events {
    // One mutex guards every field below and the condition variable waits on it.
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
    bool secondExportStarted = false;

    // The change runs under the lock and the notification after it is released, so woken waiters
    // can take the lock at once.
    void update(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
    // Returns false if EventLimit passes first, so a pool that never reaches the event fails the
    // check instead of hanging the test.
    bool waitFor(const std::function<bool()>& event) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, EventLimit, event);
    }
};

// slow.ppt holds its export until another document has finished writing, so with two slots it is
// overtaken. Its result must still be delivered first, and fail.ppt and throw.ppt report their
// error texts in place.
TEST(ConversionPool, ResultsComeBackInSubmissionOrderWhateverOrderTheyFinishIn) {
    test::TempDir dir;
    ConsolePump pump;
    Events events;
    test::FakeConverterFactory factory;
    // The first document finishes only after another one has: its result must still come first.
    std::vector<std::string> finishOrder;
    // setUp runs once for each converter the factory makes, with that converter's slot index.
    factory.setUp = [&](test::FakeConverter& converter, int) {
        converter.duringSource = [&](const std::string& source) {
            if (source.find("slow") != std::string::npos) events.waitFor([&] { return events.finished >= 1; });
        };
        converter.whileWriting = [&](const std::string& source) {
            events.update([&] {
                ++events.finished;
                // Only the file name after the last '/' is recorded.
                finishOrder.push_back(source.substr(source.rfind('/') + 1));
            });
        };
    };
    ConversionPool pool(factory, 2, pump);

    std::vector<std::string> delivered;
    for (const char* name : {"slow.ppt", "b.ppt", "fail.ppt", "throw.ppt", "e.ppt"}) {
        const std::string source = dir.file(name);
        pool.submit({source, source + ".jpg", "17", "", {}}, [&, name = std::string(name)](const PoolOutcome& outcome) {
            delivered.push_back(name + ": " + (outcome.success ? "ok" : outcome.errorText));
        });
    }
    // The callback queued by inOrder runs after every earlier result has been delivered.
    pool.inOrder([&] { delivered.push_back("after all five"); });
    pool.drain();

    EXPECT_EQ(delivered, (std::vector<std::string>{"slow.ppt: ok", "b.ppt: ok", "fail.ppt: broken deck",
                                                   "throw.ppt: 'x' is not a valid integer value", "e.ppt: ok",
                                                   "after all five"}));
    ASSERT_FALSE(finishOrder.empty());
    EXPECT_NE(finishOrder.front(), "slow.ppt") << "the slow document was not overtaken";
    // Two slots give two converters, and the second must have done work.
    ASSERT_EQ(factory.made.size(), 2u);
    EXPECT_FALSE(factory.made[1]->calls.empty());
    EXPECT_FALSE(pool.busy());
}

// With one slot, one.ppt's writing waits until two.ppt's export has begun. If the office could not
// start the next document during writing, the wait would run out and the flag stay false.
TEST(ConversionPool, AnOfficeTakesTheNextDocumentWhileTheLastOnesPicturesAreWritten) {
    test::TempDir dir;
    ConsolePump pump;
    Events events;
    bool nextStartedWhileWriting = false;
    test::FakeConverterFactory factory;
    factory.setUp = [&](test::FakeConverter& converter, int) {
        converter.duringSource = [&](const std::string& source) {
            if (source.ends_with("two.ppt")) events.update([&] { events.secondExportStarted = true; });
        };
        converter.whileWriting = [&](const std::string& source) {
            if (source.ends_with("one.ppt"))
                nextStartedWhileWriting = events.waitFor([&] { return events.secondExportStarted; });
        };
    };
    ConversionPool pool(factory, 1, pump);
    int succeeded = 0;
    for (const char* name : {"one.ppt", "two.ppt"})
        pool.submit({dir.file(name), dir.path() + name + ".jpg", "17", "", {}},
                    [&](const PoolOutcome& outcome) { succeeded += outcome.success; });
    pool.drain();
    EXPECT_EQ(succeeded, 2);
    EXPECT_TRUE(nextStartedWhileWriting);
}

TEST(ConversionPool, HostCallsRunOnTheSlotsAndTheirFailuresComeBack) {
    ConsolePump pump;
    test::FakeConverterFactory factory;
    // Slot 0 reports no host, so EnsureHost fails even though the other two slots have one.
    factory.setUp = [](test::FakeConverter& converter, int slot) { converter.hostAvailable = slot != 0; };
    ConversionPool pool(factory, 3, pump);
    std::string error;
    EXPECT_FALSE(pool.EnsureHost(error));
    EXPECT_NE(error.find("install Microsoft PowerPoint"), std::string::npos) << error;
    pool.ReleaseHosts();
    // ReleaseHosts releases each made converter exactly once.
    for (const auto* converter : factory.made) EXPECT_EQ(converter->releaseCalls, 1);
}

// Settings 1 to MaxParallelConversions are used as given; 0, -1 and one above the maximum fall
// back to the core-based default. The default is the core count capped at four, with 0 cores
// giving 1.
TEST(ConversionPool, ParallelConversionsTakesASettingOfOneToFourElseOnePerCoreUpToFour) {
    for (int count = 1; count <= MaxParallelConversions; ++count) EXPECT_EQ(ParallelConversions(count), count);
    for (int unset : {0, -1, MaxParallelConversions + 1})
        EXPECT_EQ(ParallelConversions(unset), DefaultParallelConversions(UsableCores()));
    // Cores (0: the system could not tell), offices.
    const std::pair<int, int> machines[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 4}, {64, 4}};
    for (const auto& [cores, offices] : machines) EXPECT_EQ(DefaultParallelConversions(cores), offices) << cores;
}

// The process is pinned to one allowed core, and its affinity is restored before any expectation.
// A failing check therefore leaves it unpinned, and UsableCores is then compared with the full
// mask's count.
TEST(ConversionPool, TheDefaultCountsOnlyTheCoresThisProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // As under `taskset -c N`: two offices on one core are slower than one.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = ParallelConversions(0);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&all));
}

}  // namespace
}  // namespace pictavo::jobs
