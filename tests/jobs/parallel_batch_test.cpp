// Batches that convert several documents at once: what the user sees must be what one office at a
// time shows, in the same order.

#include "jobs/driver_converter.h"
#include "jobs/pooled_job.h"
#include "support/fake_presentation_program.h"
#include "support/jobs_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gmock/gmock.h>
#include <mutex>

namespace pictavo::jobs {
namespace {

/// A bound for waits on another thread's event; a correct batch never comes near it.
constexpr auto EventLimit = std::chrono::seconds(60);

// Runs batches through a factory of fake converters, one per pool office, and shares a mutex,
// condition and count of written documents between the pool threads and the test.
struct ParallelBatchTest : test::JobsFixture {
    test::FakeConverterFactory factory;
    std::mutex mutex;
    std::condition_variable changed;
    int written = 0;

    ParallelBatchTest() {
        // With a factory set and more than one parallel conversion, documents are converted on
        // pool offices the factory makes.
        env.converterFactory = &factory;
        options.parallelConversions = 2;
    }
    // The destructor body runs before the members are destroyed, so the pool's offices end while
    // the factory and mutex they use still exist.
    ~ParallelBatchTest() override { ReleasePool(env); }

    /// Waits on a pool thread until another document's pictures are written.
    void waitForAnotherDocument() {
        std::unique_lock lock(mutex);
        // Returns at EventLimit even if nothing was written, so an order that never comes fails
        // the test instead of hanging it.
        changed.wait_for(lock, EventLimit, [&] { return written >= 1; });
    }
    void countWritten() {
        {
            std::lock_guard lock(mutex);
            ++written;
        }
        // Notified after the lock is released, so a woken waiter can take it at once.
        changed.notify_all();
    }
};

/// The log without its times, the progress and status texts, the error list: what a batch shows.
struct Shown {
    std::vector<std::string> lines;
    std::vector<std::string> status;
    std::vector<std::string> errors;
    // Compares the three lists element by element, so order counts.
    bool operator==(const Shown&) const = default;
};

// Found by gtest through argument lookup, so a failed comparison prints each list with a "--" line
// after it.
void PrintTo(const Shown& shown, std::ostream* out) {
    for (const auto* list : {&shown.lines, &shown.status, &shown.errors}) {
        for (const auto& line : *list) *out << "\n  " << line;
        *out << "\n  --";
    }
}

TEST_F(ParallelBatchTest, TwoOfficesShowTheSameLinesStatusAndErrorsInListOrderAsOne) {
    // The first file is the slowest: both its line and its status come first all the same.
    list.AddManualRow(true, work.file("a-slow.ppt"), {}, ParseDestinationRule(work.path() + "out"));
    // "in" holds five files and "empty" none, so the batch has seven documents: a-slow, the five,
    // and g.
    for (const char* name : {"b.ppt", "c-fail.ppt", "d.ppt", "e-throw.ppt", "f.ppt"}) work.file(std::string("in/") + name);
    work.folder("empty");
    list.AddManualRow(true, work.path() + "in", {false, {"*.ppt"}, ""}, ParseDestinationRule(work.path() + "out"));
    list.AddManualRow(true, work.path() + "empty", {false, {"*.ppt"}, ""}, {});
    list.AddManualRow(true, work.file("g.ppt"), {}, {});
    // Every office the factory makes gets these hooks; only a-slow.ppt waits, and each other
    // document counts once its pictures are written.
    factory.setUp = [&](test::FakeConverter& converter, int) {
        converter.duringSource = [&](const std::string& source) {
            if (source.find("slow") != std::string::npos) waitForAnotherDocument();
        };
        converter.whileWriting = [&](const std::string& source) {
            if (source.find("slow") == std::string::npos) countWritten();
        };
    };

    // Collects what one batch shows; each status line joins the progress and the manual panel text
    // at that change.
    auto run = [&] {
        Shown shown;
        // Only lines added by this run are kept, each without its first eight characters.
        const size_t before = log.DayLog().size();
        env.status.changed = [&] {
            shown.status.push_back(std::to_string(env.status.progress) + " " + env.status.manualPanel);
        };
        EXPECT_TRUE(runner.RunBatch());
        for (size_t i = before; i < log.DayLog().size(); ++i) shown.lines.push_back(log.DayLog()[i].substr(8));
        shown.errors = log.ErrorList();
        // Removes the pictures written to out, so the second run starts from the same output
        // folder.
        for (const auto& file : {"a-slow", "b", "d", "f"}) std::filesystem::remove(work.path() + "out/" + file + ".jpg");
        return shown;
    };
    options.parallelConversions = 1;
    // One office: the factory is not used and the fixture's own converter gets all seven sources.
    const Shown one = run();
    EXPECT_TRUE(factory.made.empty()) << "one at a time needs no pool";
    EXPECT_EQ(sources().size(), 7u);

    options.parallelConversions = 2;
    const Shown two = run();
    // With two offices a-slow.ppt finishes after another document, yet every list must match the
    // one-office run.
    EXPECT_EQ(two, one);
    ASSERT_EQ(factory.made.size(), 2u);
    EXPECT_FALSE(factory.made[1]->calls.empty()) << "the second office never converted";
    // Eight lines: seven documents plus the empty folder's error, shown at its list place, index
    // 6, before g.ppt.
    ASSERT_EQ(two.lines.size(), 8u);
    EXPECT_THAT(two.lines[0], ::testing::HasSubstr("successfully convert " + work.path() + "a-slow.ppt"));
    EXPECT_THAT(two.lines[6], ::testing::HasSubstr("empty*.ppt! Error Reason is \"can not find files\""));
    EXPECT_THAT(two.lines[7], ::testing::HasSubstr("successfully convert " + work.path() + "g.ppt"));
    EXPECT_THAT(two.errors, ::testing::Contains(::testing::HasSubstr("e-throw.ppt! Error Reason is 'x' is not a valid")));
}

TEST_F(ParallelBatchTest, AStopLetsTheConversionsUnderWayFinishAndStartsNoOther) {
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt", "d.ppt", "e.ppt"}) work.file(std::string("in/") + name);
    list.AddManualRow(true, work.path() + "in", {false, {"*.ppt"}, ""}, {});
    // Atomic because both offices call the hook on their own threads.
    std::atomic<int> started = 0;
    bool stopConfirmed = false;
    // The second file is still under way when the stop is confirmed at the third file's turn.
    factory.setUp = [&](test::FakeConverter& converter, int) {
        converter.duringSource = [&](const std::string&) {
            // Only the second start blocks, until the stop has been confirmed.
            if (++started != 2) return;
            std::unique_lock lock(mutex);
            changed.wait_for(lock, EventLimit, [&] { return stopConfirmed; });
        };
    };
    env.status.changed = [&] {
        // Asks for a stop once the panel reports the second file.
        if (env.status.manualPanel.find("No.2 File") != std::string::npos) runner.stopRequested = true;
    };
    // Called when the batch asks to confirm the stop; it lets the blocked second conversion go on.
    prompt.onAsk = [&] {
        {
            std::lock_guard lock(mutex);
            stopConfirmed = true;
        }
        changed.notify_all();
    };
    runner.RunBatch();
    // One question, the stop confirmation, and only the two started files were converted, both
    // successfully.
    EXPECT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(factory.sources().size(), 2u);
    ASSERT_EQ(log.DayLog().size(), 2u);
    for (const auto& line : log.DayLog()) EXPECT_THAT(line, ::testing::HasSubstr("successfully convert"));
    EXPECT_TRUE(log.ErrorList().empty());
}

TEST_F(ParallelBatchTest, ADeadOfficeIsReplacedWhileTheOtherGoesOn) {
    // The real driver over one scripted program per office. The office that opens dead.ppt dies in
    // the open; the other one holds a.ppt open until the dead one has been started again.
    automation::ServerRegistry registry;
    // Starts with one program registered; the slot maker makes a new program each time it is
    // called.
    std::vector<std::shared_ptr<test::FakePresentationProgram>> programs{test::FakePresentationProgram::make()};
    programs[0]->registerIn(registry);
    registry.addSlotMaker(engine::PresentationProgId, [&](int) {
        programs.push_back(test::FakePresentationProgram::make());
        return programs.back()->server();
    });
    DriverConverterFactory offices(registry, prompt);
    env.converterFactory = &offices;
    for (const char* name : {"a.ppt", "dead.ppt", "b.ppt", "c.ppt"})
        list.AddManualRow(true, work.file(name, "slides=2\n"), {}, ParseDestinationRule(work.path() + "out"));
    int starts = 0;
    // Builds the pool before the run, so both programs exist and can get hooks.
    PoolFor(env);
    ASSERT_EQ(programs.size(), 2u);
    for (auto& program : programs) {
        // Captures a raw pointer, since the program keeps this hook and a shared_ptr to itself
        // there would keep it alive.
        program->setOnCall([&, program = program.get()](const std::string& call) {
            // Counts each start of an automation server.
            if (call == "Server.create") {
                std::lock_guard lock(mutex);
                ++starts;
                changed.notify_all();
            }
            if (!call.starts_with("Presentations.Open")) return;
            // Opening dead.ppt closes that program as a user would, in the middle of the open.
            if (call.find("dead.ppt") != std::string::npos) program->closeByUser();
            if (call.find("a.ppt") != std::string::npos) {
                std::unique_lock lock(mutex);
                // a.ppt's open waits for the third start: the two first starts and the dead
                // office's restart.
                changed.wait_for(lock, EventLimit, [&] { return starts >= 3; });
            }
        });
    }

    EXPECT_TRUE(runner.RunBatch());
    // Only dead.ppt fails; its office is replaced and the other files convert.
    ASSERT_EQ(log.ErrorList().size(), 1u);
    EXPECT_THAT(log.ErrorList()[0], ::testing::HasSubstr("dead.ppt! Error Reason is"));
    ASSERT_EQ(log.DayLog().size(), 4u);
    // a.ppt's line comes first although it finished after the restart.
    EXPECT_THAT(log.DayLog()[0], ::testing::HasSubstr("successfully convert " + work.path() + "a.ppt"));
    // Each file has two slides, so Slide2.jpg exists in the file's own output folder.
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(std::filesystem::exists(work.path() + "out/" + name + "/Slide2.jpg")) << name;
    // Ends the pool before the start counts are read.
    ReleasePool(env);
    EXPECT_EQ(programs[0]->automationStarts(), 1) << "the office that lived was never started again";
    // The second program was started once more after its office died.
    EXPECT_EQ(programs[1]->automationStarts(), 2);
}

}  // namespace
}  // namespace pictavo::jobs
