/*
 * Tests a log that keeps the day's conversion lines in a two-digit day file such as "13.log" in a
 * given folder, and errors in "error.log". The fixture builds a ConversionLog on a fresh temporary
 * folder, a clock fixed at 2024-12-13 09:05:07 and a fake prompt that records message boxes. Tests
 * drive LogLine, LogError and SaveLogs and read the files back. They cover the month rule,
 * midnight, several logs and forked processes on one folder. The last tests check the option block
 * that BuildConvertOptions writes and that the engine's readers parse back.
 */
#include "jobs/conversion_log.h"
#include "jobs/convert_options.h"
#include "engine/conversion_request.h"

#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

#include "common/unique_fd.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace pictavo::jobs {
namespace {

using test::FakeUserPrompt;
using test::FixedClock;
using test::readFile;
using test::TempDir;

// Fields are built in declaration order, so the folder, flag, clock and prompt exist before the
// log that is given them. Setting createLogFile later in a test still changes what the log writes.
struct LogFixture : ::testing::Test {
    TempDir dir;
    bool createLogFile = true;
    // This date and time give the "13.log" name and the "09:05:07" stamps expected below.
    FixedClock clock{2024, 12, 13, 9, 5, 7};
    FakeUserPrompt prompt;
    ConversionLog log{dir.path(), createLogFile, clock, prompt};

    // utime sets both access and modification time to noon of the given date, which is what the
    // log's month rule looks at.
    void setChangeTime(const std::string& path, int year, int month, int day) {
        FixedClock when(year, month, day, 12, 0, 0);
        time_t t = std::chrono::system_clock::to_time_t(when.now());
        utimbuf times{t, t};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
};

// No SaveLogs call is made here: LogError alone puts both lines into the day file and the error
// into error.log.
TEST_F(LogFixture, WritesErrorLinesWithTimeAndSavesBothFiles) {
    EXPECT_EQ(log.DayLogPath(), dir.path() + "13.log");
    // The stamp is followed by eight spaces here, while LogError's own stamp is followed by three.
    log.LogLine(log.timeStamped("successfully convert /a.ppt to /a.jpg", 8));
    log.LogError("Error, Can not convert /b.ppt! Error Reason is broken");
    EXPECT_EQ(readFile(dir.path() + "13.log"),
              "09:05:07        successfully convert /a.ppt to /a.jpg\r\n"
              "09:05:07   Error, Can not convert /b.ppt! Error Reason is broken\r\n");
    // error.log holds the bare error text, without the time.
    EXPECT_EQ(readFile(dir.path() + "error.log"), "Error, Can not convert /b.ppt! Error Reason is broken\r\n");
    EXPECT_EQ(log.ErrorList().size(), 1u);
}

// A save with no errors recorded must not truncate an error.log left by an earlier run.
TEST_F(LogFixture, EmptyErrorListLeavesAnEarlierErrorLogUnchanged) {
    dir.file("error.log", "Error, from yesterday\r\n");
    log.LogLine("a line");
    log.SaveLogs();
    EXPECT_EQ(readFile(dir.path() + "error.log"), "Error, from yesterday\r\n");
    EXPECT_EQ(readFile(dir.path() + "13.log"), "a line\r\n");
}

// The flag is cleared after construction and still stops both files, while the in-memory lists
// keep the line.
TEST_F(LogFixture, CreateLogFileOffWritesNothingButKeepsTheLists) {
    createLogFile = false;
    log.LogError("Error, something");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "13.log"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "error.log"));
    EXPECT_EQ(log.DayLog().size(), 1u);
    EXPECT_EQ(log.ErrorList().size(), 1u);
}

// A day file last changed in another month is deleted on load. One from the same month, even a
// year earlier, is read and continued.
TEST_F(LogFixture, DayLogOfAnotherMonthIsDeletedAndOfTheSameMonthLoaded) {
    std::string path = dir.file("13.log", "old line\r\n");
    setChangeTime(path, 2024, 11, 13);
    log.LoadDayLog();
    EXPECT_TRUE(log.DayLog().empty());
    EXPECT_FALSE(std::filesystem::exists(path));

    // Same month a year earlier: only the month counts, so the file is continued.
    dir.file("13.log", "first\r\nsecond\nthird");
    // The file has CRLF, LF and no final line end; all three lines load, and the save rewrites
    // every line with CRLF.
    setChangeTime(path, 2023, 12, 13);
    log.LoadDayLog();
    EXPECT_EQ(log.DayLog(), (std::vector<std::string>{"first", "second", "third"}));
    log.LogLine("fourth");
    log.SaveLogs();
    EXPECT_EQ(readFile(path), "first\r\nsecond\r\nthird\r\nfourth\r\n");
}

// The folder does not exist, so both the day file and error.log fail, giving exactly two boxes.
// The line is still kept in memory.
TEST_F(LogFixture, UnwritableFolderShowsOneBoxPerFileAndKeepsTheLines) {
    TempDir other;
    ConversionLog broken(other.path() + "missing/", createLogFile, clock, prompt);
    broken.LogError("Error, x");
    ASSERT_EQ(prompt.boxes.size(), 2u);
    EXPECT_TRUE(prompt.boxes[0].text.starts_with("Error, reason is ")) << prompt.boxes[0].text;
    EXPECT_EQ(broken.DayLog().size(), 1u);
}

// Each save appends that log's unsaved lines after what the file already holds, so the day file
// groups each log's lines in save order. While the other log is alive, clearing our error list
// does not drop its errors from error.log.
TEST_F(LogFixture, LogsAliveTogetherKeepEachOthersLinesAndAnEndedRunsErrorsGo) {
    auto other = std::make_unique<ConversionLog>(dir.path(), createLogFile, clock, prompt);
    other->LogLine("other's line");
    log.LogLine("our line");
    other->LogError("Error, other's");
    log.ClearErrorList();
    log.LogError("Error, ours");
    other->SaveLogs();
    EXPECT_EQ(readFile(dir.path() + "13.log"), "other's line\r\n09:05:07   Error, other's\r\nour line\r\n"
                                               "09:05:07   Error, ours\r\n");
    EXPECT_EQ(readFile(dir.path() + "error.log"), "Error, other's\r\nError, ours\r\n");

    // The other run has ended: the next batch starts error.log afresh; the day log keeps all.
    other.reset();
    // With the other log destroyed, clearing and then logging rewrites error.log with this batch
    // only.
    log.ClearErrorList();
    log.LogError("Error, next batch");
    EXPECT_EQ(readFile(dir.path() + "error.log"), "Error, next batch\r\n");
    // "other's line\r\n" is 14 characters, so the day file still starts with the other log's first
    // line.
    EXPECT_EQ(readFile(dir.path() + "13.log").substr(0, 14), "other's line\r\n");
}

// At 00:00:01 the log moves to 14.log and its list restarts. The stale November 14.log is deleted
// at that switch, so it ends up holding only the new day's lines.
TEST_F(LogFixture, MidnightStartsTheNewDayFileAndAppliesTheMonthRuleThen) {
    std::string stale = dir.file("14.log", "a line from November\r\n");
    setChangeTime(stale, 2024, 11, 14);
    clock.set(2024, 12, 13, 23, 59, 58);
    log.LogLine("late");
    clock.set(2024, 12, 14, 0, 0, 1);
    log.LogLine("early");
    EXPECT_EQ(log.DayLog(), std::vector<std::string>{"early"});
    log.SaveLogs();
    EXPECT_EQ(readFile(dir.path() + "13.log"), "late\r\n");
    EXPECT_EQ(readFile(stale), "early\r\n");
    log.LogLine("later");
    log.SaveLogs();
    EXPECT_EQ(readFile(stale), "early\r\nlater\r\n");

    // A day below ten keeps its leading zero, so the files sort by day.
    clock.set(2025, 1, 1, 0, 0, 1);
    log.LogLine("new year");
    log.SaveLogs();
    EXPECT_EQ(readFile(dir.path() + "01.log"), "new year\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "1.log"));
}

/// Two processes log into one folder at once, each saving after every line as a watch does.
TEST(ConversionLogProcesses, TwoProcessesKeepEveryLineOfBoth) {
    // 200 conversions per child: every fourth (i % 4 == 0) is an error, giving 50 errors and 150
    // converted lines each.
    constexpr int Conversions = 200;
    TempDir dir;
    // Each child writes one byte to ready after its start line. The parent closes go's write end
    // to release both children at once, since their reads then see end of file.
    PipeFds ready = makePipe(), go = makePipe();
    std::vector<pid_t> children;
    for (char tag : {'a', 'b'}) {
        pid_t pid = fork();
        if (pid == 0) {
            // The child drops its inherited copy of go's write end; otherwise its own read on go
            // could never reach end of file.
            go.write.reset();
            bool create = true;
            FixedClock clock{2024, 12, 13, 9, 5, 7};
            FakeUserPrompt prompt;
            ConversionLog log(dir.path(), create, clock, prompt);
            log.ClearErrorList();
            // A log takes part from its first line on.
            log.LogLine(std::string("start ") + tag);
            char c = tag;
            (void)!write(ready.write.get(), &c, 1);
            (void)!read(go.read.get(), &c, 1);
            // Errors are saved by LogError itself; other lines get an explicit SaveLogs after each
            // one.
            for (int i = 0; i < Conversions; ++i) {
                std::string name = std::string(1, tag) + std::to_string(i);
                if (i % 4 == 0) {
                    log.LogError("Error, " + name);
                } else {
                    log.LogLine("converted " + name);
                    log.SaveLogs();
                }
            }
            // _exit leaves the child without running the test framework's exit handlers. A
            // non-zero status reports that a message box was shown.
            _exit(prompt.boxes.empty() ? 0 : 1);
        }
        children.push_back(pid);
    }
    ready.write.reset();
    char c;
    // Both children must have logged their start line before the race begins.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(read(ready.read.get(), &c, 1), 1);
    go.write.reset();
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string day = readFile(dir.path() + "13.log"), errors = readFile(dir.path() + "error.log");
    for (char tag : {'a', 'b'}) {
        for (int i = 0; i < Conversions; ++i) {
            std::string name = std::string(1, tag) + std::to_string(i);
            if (i % 4 == 0) {
                EXPECT_NE(day.find("   Error, " + name + "\r\n"), std::string::npos) << name;
                EXPECT_NE(errors.find("Error, " + name + "\r\n"), std::string::npos) << name;
            } else {
                EXPECT_NE(day.find("converted " + name + "\r\n"), std::string::npos) << name;
            }
        }
    }
    // Each child writes 200 conversion lines plus its start line, so 2 * 200 + 2 = 402 line ends.
    EXPECT_EQ(std::count(day.begin(), day.end(), '\n'), 2 * Conversions + 2);
    // Each child logs 50 errors, so error.log holds 2 * 200 / 4 = 100 lines.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2 * Conversions / 4);
}

// Defaults give only textdelimit=-1 between blank lines. A flag such as pluginSave is written as a
// bare key, and sheet 0 is still written when appointedSheet is set.
TEST(ConvertOptions, BlockAtDefaultsAndWithEveryOption) {
    JobOptions options;
    EXPECT_EQ(BuildConvertOptions(options), "\r\ntextdelimit=-1\r\n\r\n");

    options.openPassword = "Secret";
    options.worksheetProtectPassword = "ws";
    options.pluginSave = true;
    options.textDelimiter = 2;
    options.appointedSheet = true;
    options.sheetNumber = 0;
    options.pagesFromTo = true;
    options.pageFrom = 3;
    options.pageTo = 5;
    EXPECT_EQ(BuildConvertOptions(options),
              "\r\nopenpassword=Secret\r\nworksheetprotectpassword=ws\r\nrunpluginsave\r\ntextdelimit=2\r\n"
              "\r\nsheetrangedelimit=0\r\npagerangefromdelimit=3\r\npagerangetodelimit=5\r\n");

    // Pages enabled with no range set writes no page lines, and a textDelimiter of 9 is written as
    // -1 like the default.
    JobOptions pagesZero;
    pagesZero.pagesFromTo = true;
    pagesZero.textDelimiter = 9;
    EXPECT_EQ(BuildConvertOptions(pagesZero), "\r\ntextdelimit=-1\r\n\r\n");
}

// A password with parentheses, a space and a semicolon reads back unchanged. runPluginMacro sets
// RunPlugin but not RunPluginSave.
TEST(ConvertOptions, EveryValueReadsBackUnderTheEngineKeys) {
    namespace key = engine::option_key;
    JobOptions options;
    options.openPassword = "open (1);x";
    options.workbookProtectPassword = "wb";
    options.worksheetProtectPassword = "ws";
    options.runPluginMacro = true;
    options.textDelimiter = 6;
    options.appointedSheet = true;
    options.sheetNumber = 4;
    options.pagesFromTo = true;
    options.pageFrom = 2;
    options.pageTo = 9;
    const std::string block = BuildConvertOptions(options);
    EXPECT_EQ(engine::OptionValue(block, key::OpenPassword), "open (1);x");
    EXPECT_EQ(engine::OptionValue(block, key::WorkbookProtectPassword), "wb");
    EXPECT_EQ(engine::OptionValue(block, key::WorksheetProtectPassword), "ws");
    EXPECT_TRUE(engine::OptionFlag(block, key::RunPlugin));
    EXPECT_FALSE(engine::OptionFlag(block, key::RunPluginSave));
    EXPECT_EQ(engine::OptionValue(block, key::TextDelimit), "6");
    EXPECT_EQ(engine::OptionValue(block, key::SheetRangeDelimit), "4");
    EXPECT_EQ(engine::OptionValue(block, key::PageRangeFromDelimit), "2");
    EXPECT_EQ(engine::OptionValue(block, key::PageRangeToDelimit), "9");
}

}  // namespace
}  // namespace pictavo::jobs
