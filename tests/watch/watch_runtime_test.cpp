/*
 * Drives WatchRuntime end to end against real folders, a fake converter and a conversion log in
 * temporary directories. Reports come either from the kernel, through StartWatch, or straight into
 * WatchChanged in WatchQueueTest. Either way they become queue nodes that ProcessWatchQueue takes
 * one per idle call. The fixture's runUntil alternates the event loop with draining that queue.
 * Tests then read the converter's recorded calls, the row status texts captured by the list's
 * change callback, the day log, the error list and watcher.ini.
 */
#include "watch/watch_runtime.h"
#include "watch/watcher_ini.h"

#include "common/event_loop.h"
#include "common/file_in_use.h"
#include "common/paths.h"
#include "common/unique_fd.h"
#include "support/fake_watch_tray.h"
#include "jobs/pooled_job.h"
#include "support/jobs_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// Passed to posix_spawn so the writer shells inherit the test's environment.
extern char** environ;

namespace pictavo::watch {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::IsEmpty;
using test::TempDir;

/// A checked watch of folder under the rule text.
WatchDefinition watchOf(const std::string& folder, const std::string& rule, const std::string& filter,
                        const std::string& format, const std::string& exclude = "", bool sub = false) {
    // The rule text becomes the destination through ParseDestinationRule, and the exclude text
    // becomes the second part of the file filter.
    return {.checked = true,
            .sourcePath = folder,
            .destination = jobs::ParseDestinationRule(rule),
            .fileFilter = {filter, exclude},
            .includeSubFolders = sub,
            .destinationFormat = format};
}

// Fixture that wires one WatchRuntime to temporary state, input and output folders, all sharing
// one event loop, clock, prompt and log.
class WatchRuntimeTest : public ::testing::Test {
protected:
    WatchRuntimeTest() {
        engine::BuildFormatTable(formats);
        // Each row change appends that row's status text, so tests can check the order of
        // statuses. An index past the end is skipped, which covers a change reported for a row
        // that has since been deleted.
        list.changed = [this](std::size_t index) {
            if (index < list.size()) statuses.push_back(list[index].statusText());
        };
    }

    std::size_t addRow(const std::string& folder, const std::string& filter = "*.ppt;*.pptx;*.pps",
                       const std::string& exclude = "", bool sub = false, int format = 0) {
        // Every row converts into the fixture's out folder; format picks an entry of the built
        // format table by position, with 0 by default.
        return list.AddWatchRow(watchOf(folder, out.path(), filter, formats.at(format).displayText, exclude, sub));
    }
    // Calls ProcessWatchQueue until it reports done, draining every queued node.
    void idle() {
        bool done = false;
        while (!done) runtime.ProcessWatchQueue(done);
    }
    /// Runs the program's loop (messages, then the idle handler) until the condition holds.
    bool runUntil(const std::function<bool()>& condition) {
        // Every turn of the loop first drains the queue, so a condition on converter calls can
        // become true without a separate idle handler.
        return loop.runUntil(
            [&] {
                idle();
                return condition();
            },
            20s);
    }
    // Moves a file's modification time by the given hours from now; negative values make it older.
    static void setModified(const std::string& path, std::chrono::hours fromNow) {
        const auto when = std::filesystem::file_time_type::clock::now() + fromNow;
        std::filesystem::last_write_time(path, when);
    }
    bool converted(const std::string& path) {
        for (const auto& call : engine.calls)
            if (call.source == path) return true;
        return false;
    }
    std::vector<std::string> sources() const {
        std::vector<std::string> result;
        for (const auto& call : engine.calls) result.push_back(call.source);
        return result;
    }
    std::vector<long> sourceSizes() const {
        std::vector<long> result;
        for (const auto& call : engine.calls) result.push_back(call.sourceSize);
        return result;
    }

    TempDir state, in, out;
    SystemClock clock;
    test::FakeUserPrompt prompt;
    EventLoop loop;
    jobs::OptionState options;
    // Declared after state and options, so both exist when the log is built from them.
    jobs::ConversionLog log{state.path(), options.flags.createLogFile, clock, prompt};
    test::FakeConverter engine;
    engine::FormatTable formats;
    jobs::JobEnvironment env{.options = options,
                             .formats = formats,
                             .log = log,
                             .converter = engine,
                             .pump = loop,
                             .prompt = prompt,
                             .clock = clock,
                             .fileInUse = [](const std::string& path) { return FileInUse(path); }};
    jobs::DiscoveryFileFinder finder;
    WatchList list;
    // Its watcher.ini lives in the state folder, which the ini tests read and write directly.
    WatchRuntime runtime{env, list, finder, loop, state.path() + "watcher.ini"};
    std::vector<std::string> statuses;
};

TEST_F(WatchRuntimeTest, FileStillBeingWrittenIsConvertedOnceAfterItsWriterClosedIt) {
    addRow(in.path());
    runtime.StartWatch();
    ASSERT_EQ(list[0].statusText(), "watching");
    statuses.clear();

    // Another process creates the file and keeps appending to it for a while before closing it.
    std::string deck = in.path() + "a.ppt";
    // The shell holds descriptor 3 open across eight one-byte writes, about 1.2 s in all, before
    // exiting closes it.
    const char* script = "exec 3>\"$0\"; for i in 1 2 3 4 5 6 7 8; do printf x >&3; sleep 0.15; done";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script), deck.data(), nullptr};
    pid_t writer;
    ASSERT_EQ(posix_spawn(&writer, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    // Waiting for the first conversion, not the writer's exit, lets the runtime choose the moment.
    ASSERT_TRUE(runUntil([&] { return !engine.calls.empty(); }));
    int status = 0;
    waitpid(writer, &status, 0);
    // 8 bytes shows the one conversion happened only after all eight writes and the close.
    EXPECT_THAT(sourceSizes(), ElementsAre(8));

    // A last file whose conversion marks that every earlier report has been handled, so any extra
    // conversion of the deck would show up in sources.
    test::writeFile(in.path() + "end.pps", "");
    ASSERT_TRUE(runUntil([&] { return converted(in.path() + "end.pps"); }));
    EXPECT_THAT(sources(), ElementsAre(deck, in.path() + "end.pps"));
    EXPECT_EQ(engine.calls[0].destination, out.path() + "a.jpg");
    EXPECT_EQ(engine.calls[0].formatCode, "17");
    // The first two statuses show the row switching to the deck's conversion and back to watching.
    EXPECT_THAT(std::vector<std::string>(statuses.begin(), statuses.begin() + 2),
                ElementsAre("converting " + deck, "watching"));
}

// x.tmp fails the filter until it is renamed to x.ppt, so only the rename is converted. The
// removal and the rewrite of kept.ppt, which existed before the watch started, add nothing.
TEST_F(WatchRuntimeTest, RenameConvertsTheNewNameAndDeleteOrOverwriteNothing) {
    test::writeFile(in.path() + "x.tmp", "deck");
    test::writeFile(in.path() + "old.ppt", "deck");
    test::writeFile(in.path() + "kept.ppt", "deck");
    addRow(in.path());
    runtime.StartWatch();
    std::filesystem::rename(in.path() + "x.tmp", in.path() + "x.ppt");
    std::filesystem::remove(in.path() + "old.ppt");
    test::writeFile(in.path() + "kept.ppt", "new content");
    test::writeFile(in.path() + "end.ppt", "");
    ASSERT_TRUE(runUntil([&] { return converted(in.path() + "end.ppt"); }));
    EXPECT_THAT(sources(), ElementsAre(in.path() + "x.ppt", in.path() + "end.ppt"));
}

TEST_F(WatchRuntimeTest, ADeckWrittenOverInPlaceIsConvertedAgainOncePerWrite) {
    // Converted by an earlier run: its pictures are newer than the deck.
    const std::string earlier = in.file("earlier.ppt", "v1");
    setModified(earlier, std::chrono::hours(-2));
    out.file("earlier/Slide1.jpg", "");
    setModified(out.path() + "earlier/Slide1.jpg", std::chrono::hours(-1));
    addRow(in.path());
    runtime.StartWatch();
    const std::string deck = in.path() + "deck.ppt";
    test::writeFile(deck, "v1");
    ASSERT_TRUE(runUntil([&] { return converted(deck); }));

    test::writeFile(deck, "version 2");  // as "cp new.ppt deck.ppt" does: one write, then closed
    test::writeFile(earlier, "version 2");
    // Opened for writing and closed unchanged, as the office does to lock a deck: no new content.
    { UniqueFd locker(::open(deck.c_str(), O_RDWR | O_CLOEXEC)); }
    test::writeFile(in.path() + "end.ppt", "");
    ASSERT_TRUE(runUntil([&] { return converted(in.path() + "end.ppt"); }));
    // The deck twice (v1 and version 2), earlier once, and the locker's open and close nothing.
    EXPECT_THAT(sources(), ElementsAre(deck, deck, earlier, in.path() + "end.ppt"));
    // Sizes follow the contents: "v1" is 2 bytes and "version 2" is 9 bytes; the end marker is
    // empty.
    EXPECT_THAT(sourceSizes(), ElementsAre(2, 9, 9, 0));
}

TEST_F(WatchRuntimeTest, AWatchedFolderDeletedAndMadeAgainIsWatchedAgainWithWhatArrivedMeanwhile) {
    const std::string hot = in.folder("hot");
    addRow(hot);
    runtime.StartWatch();
    test::writeFile(hot + "before.ppt", "");
    ASSERT_TRUE(runUntil([&] { return converted(hot + "before.ppt"); }));

    std::filesystem::remove_all(hot);
    // The removed folder is noticed by way of an entry in the error list.
    ASSERT_TRUE(runUntil([&] { return !log.ErrorList().empty(); }));
    // Made again elsewhere with a deck inside, then moved into place: the deck arrived while the
    // watch could not see it. The wait is shorter than the retry interval: the parent tells.
    TempDir staging;
    staging.file("hot/meanwhile.ppt", "");
    // A rename makes the folder appear whole, with the deck already inside, so the deck never
    // produces its own creation event in hot.
    std::filesystem::rename(staging.path() + "hot", hot);
    ASSERT_TRUE(runUntil([&] { return converted(hot + "meanwhile.ppt"); }));
    test::writeFile(hot + "after.ppt", "");
    ASSERT_TRUE(runUntil([&] { return converted(hot + "after.ppt"); }));
    EXPECT_THAT(sources(), ElementsAre(hot + "before.ppt", hot + "meanwhile.ppt", hot + "after.ppt"));
    // One error in all: the reappearance adds none.
    ASSERT_EQ(log.ErrorList().size(), 1u);
    EXPECT_THAT(log.ErrorList()[0], ::testing::HasSubstr("Can not watch the folder " + hot));
    EXPECT_EQ(list[0].statusText(), "watching");
}

// With sub-folders on and "backup" excluded, the office lock file ~$a.pptx and backup/a.ppt are
// skipped. So is keep/Backup-copy.ppt, whose path contains the exclude text in another case.
TEST_F(WatchRuntimeTest, LockFilesAndExcludedPathsAreSkipped) {
    addRow(in.path(), "*.ppt;*.pptx", "backup", true);
    runtime.StartWatch();
    test::writeFile(in.path() + "~$a.pptx", "");
    in.file("backup/a.ppt", "");
    in.file("keep/Backup-copy.ppt", "");
    test::writeFile(in.path() + "a.ppt", "");
    ASSERT_TRUE(runUntil([&] { return converted(in.path() + "a.ppt"); }));
    EXPECT_THAT(sources(), ElementsAre(in.path() + "a.ppt"));
}

TEST_F(WatchRuntimeTest, FilesAreConvertedInReportOrderIntoTheirSubFolderAndLoggedEachAtOnce) {
    // Sources are deleted after a conversion, which the last lines of the test check file by file.
    options.flags.deleteSourceAfterConversion = true;
    addRow(in.path(), "*.ppt", "", true);
    runtime.StartWatch();
    // Not in name order: the order of the reports counts.
    for (const char* name : {"c.ppt", "fail.ppt", "a.ppt", "sub/b.ppt"}) in.file(name, "");
    // All four are converted, fail.ppt included, before the log and the files are inspected.
    ASSERT_TRUE(runUntil([&] { return engine.calls.size() == 4; }));
    EXPECT_THAT(sources(), ElementsAre(in.path() + "c.ppt", in.path() + "fail.ppt", in.path() + "a.ppt",
                                       in.path() + "sub/b.ppt"));
    // The watched folder is the root: a file of a sub-folder keeps it below the destination.
    EXPECT_EQ(engine.calls[3].destination, out.path() + "sub/b.jpg");
    // Saved after the file, not only at shutdown.
    EXPECT_NE(test::readFile(log.DayLogPath()).find("successfully convert " + in.path() + "sub/b.ppt to " +
                                                    out.path() + "sub/b.jpg\r\n"),
              std::string::npos);
    // Only the sources that converted are deleted.
    EXPECT_FALSE(std::filesystem::exists(in.path() + "a.ppt"));
    // fail.ppt is expected to remain while a.ppt is gone.
    EXPECT_TRUE(std::filesystem::exists(in.path() + "fail.ppt"));
}

TEST_F(WatchRuntimeTest, ANameWithLineBreaksAndEscapesConvertsButShowsEscapedInTheLogAndStatus) {
    addRow(in.path(), "*.ppt");
    runtime.StartWatch();
    // The name embeds a line break, a fake timestamped log line and an escape sequence, which
    // would forge a log entry if written raw.
    const std::string deck = in.path() + "a\n09:05:07        successfully convert \x1b[2Jforged.ppt";
    std::string shownWhileConverting;
    // Captures the status column while the conversion is running, since it changes back once the
    // conversion ends.
    engine.during = [&] { shownWhileConverting = list[0].displayColumns().back(); };
    test::writeFile(deck, "");
    ASSERT_TRUE(runUntil([&] { return converted(deck); }));
    // The line break and the escape byte show as \n and \x1b.
    EXPECT_EQ(shownWhileConverting, "converting " + in.path() + "a\\n09:05:07        successfully convert \\x1b[2Jforged.ppt");
    const std::string day = test::readFile(log.DayLogPath());
    // No raw line break followed by the fake time and no escape byte reach the day log; the
    // escaped name is logged instead.
    EXPECT_EQ(day.find("\n09:05:07"), std::string::npos) << day;
    EXPECT_EQ(day.find('\x1b'), std::string::npos) << day;
    EXPECT_NE(day.find("successfully convert " + in.path() + "a\\n09:05:07"), std::string::npos) << day;
}

TEST_F(WatchRuntimeTest, StartTwiceMakesOneMonitorAndStopTakesOnlySelectedCheckedRunningRows) {
    TempDir in2, in3;
    addRow(in.path());
    addRow(in2.path());
    addRow(in3.path());
    runtime.StartWatch();
    TFileSystemWatcher* first = list[0].monitor.get();
    // A row that is already running is not started again, and the monitor pointer stays the same
    // across a second StartWatch.
    EXPECT_FALSE(runtime.StartWatchRow(0));
    runtime.StartWatch();
    EXPECT_EQ(list[0].monitor.get(), first);

    // Row 0 selected, checked, running: stops; row 1 not selected: keeps running.
    list[2].checked = false;   // selected but unchecked: keeps running
    // StopWatch takes row indices, and stops only those rows that are also checked and running.
    runtime.StopWatch({0, 2});
    EXPECT_FALSE(list[0].running());
    EXPECT_EQ(list[0].statusText(), "idle");
    EXPECT_TRUE(list[1].running());
    EXPECT_TRUE(list[2].running());
    EXPECT_EQ(list[2].statusText(), "watching");
    // A second stop of the same indices must neither fail nor change status.
    runtime.StopWatch({0, 2});  // stopping a stopped row does nothing

    // StopAllWatches ends every row whatever its selection or checked state, including the
    // unchecked row 2.
    runtime.StopAllWatches();
    for (const auto& row : list.rows()) {
        EXPECT_FALSE(row.running());
        EXPECT_EQ(row.statusText(), "idle");
    }
}

TEST_F(WatchRuntimeTest, DeletingTheFirstRunningRowLeavesTheSecondWithItsOwnSettings) {
    TempDir in2, out2;
    addRow(in.path());
    // The second row has its own output folder, filter and format 2, which give format code 16 and
    // a .gif destination below.
    list.AddWatchRow(watchOf(in2.path(), out2.path(), "*.pptx", formats.at(2).displayText));
    runtime.StartWatch();
    test::writeFile(in.path() + "queued.ppt", "");
    // Stops once queued.ppt has a node, so it is still waiting when its row is deleted.
    ASSERT_TRUE(loop.runUntil([&] { return !runtime.WatchQueue().empty(); }, 10s));

    // Deleting row 0 shifts the second watch to index 0; the checks below show it kept its folder,
    // format and destination.
    runtime.DeleteWatches({0});
    ASSERT_EQ(list.size(), 1u);
    test::writeFile(in2.path() + "b.pptx", "");
    ASSERT_TRUE(runUntil([&] { return !engine.calls.empty(); }));
    EXPECT_THAT(sources(), ElementsAre(in2.path() + "b.pptx"));  // the deleted row's node was dropped
    EXPECT_EQ(engine.calls[0].formatCode, "16");
    EXPECT_EQ(engine.calls[0].destination, out2.path() + "b.gif");
    EXPECT_EQ(list[0].statusText(), "watching");
}

TEST_F(WatchRuntimeTest, RowStoppedDuringAConversionEndsIdleAndStartsAgain) {
    addRow(in.path());
    runtime.StartWatch();
    // Stops the row from inside the conversion, so the stop lands while a node of that row is in
    // progress.
    engine.during = [&] { runtime.StopWatch({0}); };
    test::writeFile(in.path() + "a.ppt", "");
    ASSERT_TRUE(runUntil([&] { return !engine.calls.empty(); }));
    // The row ends idle rather than being set back to watching when the conversion finishes.
    EXPECT_EQ(list[0].statusText(), "idle");
    engine.during = nullptr;
    // StartWatch starts the row again after the mid-conversion stop.
    runtime.StartWatch();
    EXPECT_EQ(list[0].statusText(), "watching");
}

TEST_F(WatchRuntimeTest, ExistingFilesWithoutFreshPicturesAreConvertedWhenTheWatchStartsIfAsked) {
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    test::writeFile(in.path() + "new.ppt", "deck");
    test::writeFile(in.path() + "done.ppt", "deck");
    test::writeFile(in.path() + "stale.ppt", "deck");
    test::writeFile(in.path() + "notes.txt", "text");
    // done.ppt is dated an hour back, so its picture is newer. stale's picture is dated an hour
    // back, so its deck is newer. new.ppt has no pictures, and notes.txt fails the filter.
    out.file("done/Slide1.jpg", "picture");
    out.file("stale/Slide1.jpg", "picture");
    std::filesystem::last_write_time(in.path() + "done.ppt", hourAgo);
    std::filesystem::last_write_time(out.path() + "stale/Slide1.jpg", hourAgo);
    addRow(in.path());

    // With convertExistingFilesOnWatchStart off, nothing already in the folder is queued.
    runtime.StartWatch();  // off by default: what is there stays
    EXPECT_TRUE(runtime.WatchQueue().empty());
    runtime.StopAllWatches();

    options.flags.convertExistingFilesOnWatchStart = true;
    runtime.StartWatch();
    // Drains what the start queued, since the watch itself reports nothing here.
    idle();
    // The real finder reports files in the folder's own order.
    EXPECT_THAT(sources(), UnorderedElementsAre(in.path() + "new.ppt", in.path() + "stale.ppt"));
}

TEST_F(WatchRuntimeTest, HandEditOfWatcherIniSurvivesTheRunAndAReloadTakesItUp) {
    TempDir in2;
    const std::string ini = runtime.iniPath();
    // One record of watcher.ini: six CRLF-ended lines, with 1 for checked, then source,
    // destination, filter, No and the format caption. The header line carries the count.
    const std::string row1 = "1\r\n" + in.path() + "\r\n" + out.path() + "\r\n*.ppt\r\nNo\r\n" + formats.at(0).displayText + "\r\n";
    const std::string row2 = "1\r\n" + in2.path() + "\r\n" + out.path() + "\r\n*.ppt\r\nNo\r\n" + formats.at(0).displayText + "\r\n";
    test::writeFile(ini, "record count2=1\r\n" + row1);
    runtime.LoadWatchList();
    runtime.StartWatch();
    TFileSystemWatcher* first = list[0].monitor.get();

    // The service's user adds a watch by hand while it runs; a shutdown now writes nothing.
    const std::string edited = "record count2=2\r\n" + row1 + row2;
    test::writeFile(ini, edited);
    // The file changed on disk after it was loaded, so Shutdown writes nothing over it and leaves
    // the hand edit as it is.
    runtime.Shutdown();
    EXPECT_EQ(test::readFile(ini), edited);
    EXPECT_TRUE(log.ErrorList().empty());

    // A change of this run is not written over the newer file either: it goes beside it, which
    // is not an error.
    list.replaceRows({});
    runtime.LoadWatchList();
    // The file changes again behind the runtime, and then a row is unchecked in memory, so
    // Shutdown has a change to save and a newer file to respect.
    test::writeFile(ini, "record count2=1\r\n" + row2);
    list.setChecked(0, false);
    runtime.Shutdown();
    EXPECT_EQ(test::readFile(ini), "record count2=1\r\n" + row2);
    EXPECT_TRUE(log.ErrorList().empty());
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(paths::folderOf(ini)))
        if (entry.path().filename().string().starts_with("watcher.ini.pictavo-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    // The file set aside holds this run's two rows, the first now unchecked (0).
    EXPECT_THAT(test::readFile(aside[0]), ::testing::StartsWith("record count2=2\r\n0\r\n" + in.path()));

    // Reload: the unchanged watch keeps its monitor, the new one starts, the gone one stops.
    list.replaceRows({});
    test::writeFile(ini, "record count2=1\r\n" + row1);
    runtime.LoadWatchList();
    runtime.StartWatch();
    first = list[0].monitor.get();
    test::writeFile(ini, edited);
    // Reload compares the list against the file: the row that matches keeps its monitor object and
    // the added row starts running.
    runtime.ReloadWatchList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].monitor.get(), first);
    EXPECT_TRUE(list[1].running());
    test::writeFile(ini, "record count2=1\r\n" + row2);
    // A reload without the first watch removes its row and keeps the remaining row running with
    // its folder.
    runtime.ReloadWatchList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sourcePath, in2.path());
    EXPECT_TRUE(list[0].running());
    test::writeFile(in2.path() + "b.ppt", "");
    ASSERT_TRUE(runUntil([&] { return converted(in2.path() + "b.ppt"); }));
}

TEST_F(WatchRuntimeTest, FileNobodyCanBeSeenWritingIsConvertedOnceItRestedAndItsWriteWasClosed) {
    addRow(in.path());
    runtime.StartWatch();
    // No one can be seen holding the file, so only its rest and its close can tell when it is
    // finished.
    runtime.fileUse = [](const std::string&) { return FileUse::Unknown; };
    runtime.quietPeriod = 300ms;

    // Another user's writer: it writes, pauses longer than the rest period without closing, then
    // writes the end and closes.
    std::string deck = in.path() + "a.ppt";
    // Six one-byte writes 0.1 s apart, then a 0.8 s pause with the descriptor still open, longer
    // than the 300 ms quiet period, then a seventh byte and exit.
    const char* script = "exec 3>\"$0\"; for i in 1 2 3 4 5 6; do printf x >&3; sleep 0.1; done; sleep 0.8; printf y >&3";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script), deck.data(), nullptr};
    pid_t writer;
    ASSERT_EQ(posix_spawn(&writer, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(runUntil([&] { return !engine.calls.empty(); }));
    int status = 0;
    waitpid(writer, &status, 0);
    // 7 bytes: resting alone during the pause did not start the conversion; it waited for the
    // final write and close.
    EXPECT_THAT(sourceSizes(), ElementsAre(7));
}

/// The queue driven by hand: reports go straight to WatchChanged, no kernel involved.
class WatchQueueTest : public WatchRuntimeTest {
protected:
    void report(const std::string& name, TFileOperation operation = TFileOperation::Added) {
        test::writeFile(in.path() + name, "");
        // Skips the monitor entirely; the sender's Tag tells the runtime which row the report
        // belongs to.
        runtime.WatchChanged(sender, operation, in.path() + name, in.path());
    }
    // The Tag is set from a row id in each test before any report.
    TFileSystemWatcher sender{loop};
};

TEST_F(WatchQueueTest, OneNodePerIdleCallInReportOrder) {
    // Tag is the id of the added row, the value WatchChanged uses to find the row.
    sender.Tag = static_cast<std::intptr_t>(list[addRow(in.path())].id);
    report("a.ppt");
    report("gone.ppt", TFileOperation::Removed);
    report("changed.ppt", TFileOperation::Modified);
    report("b.ppt", TFileOperation::Renamed);
    report("c.ppt");
    // Removed and Modified reports queue nothing, while Added and Renamed do: a, b and c.
    ASSERT_EQ(runtime.WatchQueue().size(), 3u);
    bool done = true;
    // done starts true to show that the call sets it false itself while nodes remain.
    runtime.ProcessWatchQueue(done);
    EXPECT_FALSE(done);
    EXPECT_THAT(sources(), ElementsAre(in.path() + "a.ppt"));
    idle();
    EXPECT_THAT(sources(), ElementsAre(in.path() + "a.ppt", in.path() + "b.ppt", in.path() + "c.ppt"));
    // On an empty queue the call reports done.
    runtime.ProcessWatchQueue(done);
    EXPECT_TRUE(done);
}

TEST_F(WatchQueueTest, WithTwoOfficesTheNextFileStartsAtOnceAndTheLinesKeepTheReportOrder) {
    test::FakeConverterFactory offices;
    std::mutex mutex;
    std::condition_variable changed;
    bool secondWritten = false;
    // a.ppt ends only once b.ppt, reported after it, has been converted in the other office.
    offices.setUp = [&](test::FakeConverter& converter, int) {
        converter.duringSource = [&](const std::string& source) {
            std::unique_lock lock(mutex);
            // Blocks the conversion of a.ppt for up to 60 s until the other office has begun
            // writing b.ppt, forcing the two to overlap.
            if (source.ends_with("a.ppt")) changed.wait_for(lock, 60s, [&] { return secondWritten; });
        };
        converter.whileWriting = [&](const std::string& source) {
            std::lock_guard lock(mutex);
            if (source.ends_with("b.ppt")) secondWritten = true;
            changed.notify_all();
        };
    };
    // With a factory and two parallel conversions, the nodes go to pooled converters instead of
    // the fixture's engine, which is why engine.calls stays empty.
    env.converterFactory = &offices;
    options.parallelConversions = 2;
    sender.Tag = static_cast<std::intptr_t>(list[addRow(in.path())].id);
    report("a.ppt");
    report("b.ppt");
    ASSERT_TRUE(loop.runUntil(
        [&] {
            idle();
            // Waits for both log lines rather than converter calls, since the log holds the order
            // under test.
            return log.DayLog().size() == 2;
        },
        20s));
    // a.ppt is logged first although b.ppt was written before a.ppt ended.
    EXPECT_THAT(log.DayLog()[0], ::testing::HasSubstr("successfully convert " + in.path() + "a.ppt"));
    EXPECT_THAT(log.DayLog()[1], ::testing::HasSubstr("successfully convert " + in.path() + "b.ppt"));
    EXPECT_TRUE(secondWritten);
    EXPECT_TRUE(engine.calls.empty());
    // The row shows a conversion until the last of its files is done.
    ASSERT_GE(statuses.size(), 3u);
    // The last three statuses show both conversions and only then idle.
    EXPECT_THAT(std::vector<std::string>(statuses.end() - 3, statuses.end()),
                ElementsAre("converting " + in.path() + "a.ppt", "converting " + in.path() + "b.ppt", "idle"));
    // Releases the pooled converters before the fixture's members go away.
    jobs::ReleasePool(env);
}

TEST_F(WatchQueueTest, IdleCallsInsideANodeTakeNothing) {
    sender.Tag = static_cast<std::intptr_t>(list[addRow(in.path())].id);
    report("a.ppt");
    report("b.ppt");
    std::size_t queuedInside = 0;
    engine.during = [&] {
        bool done = false;
        // A reentrant idle call during a conversion reports done and takes no node.
        runtime.ProcessWatchQueue(done);
        EXPECT_TRUE(done);
        queuedInside = runtime.WatchQueue().size();
    };
    bool done = false;
    runtime.ProcessWatchQueue(done);
    // b.ppt is still queued while a.ppt converts.
    EXPECT_EQ(queuedInside, 1u);
    EXPECT_EQ(engine.calls.size(), 1u);
}

TEST_F(WatchQueueTest, AFailedNodeIsReportedAndTheNextOneTaken) {
    // Three rows on the same folder: an unknown format caption, an empty destination rule, and a
    // good row whose index is 2.
    std::size_t unknown = list.AddWatchRow(watchOf(in.path(), out.path(), "*.ppt", "no such format"));
    std::size_t noRule = list.AddWatchRow(watchOf(in.path(), "", "*.ppt", formats.at(0).displayText));
    std::size_t good = addRow(in.path());
    for (std::size_t row : {unknown, noRule, good}) {
        sender.Tag = static_cast<std::intptr_t>(list[row].id);
        report("deck" + std::to_string(row) + ".ppt");
    }
    idle();
    // The two failing nodes each end with a message box and the next node is taken; only deck2
    // reaches the converter.
    EXPECT_THAT(sources(), ElementsAre(in.path() + "deck2.ppt"));
    ASSERT_EQ(prompt.boxes.size(), 2u);
    EXPECT_EQ(prompt.boxes[0].text, "Destination file format -1 does not exist!");
    EXPECT_EQ(prompt.boxes[1].text, "List index out of bounds (-1)");
    EXPECT_EQ(list[unknown].statusText(), "converting " + in.path() + "deck0.ppt");
    ASSERT_FALSE(log.ErrorList().empty());
    // The empty destination is also written to the error list.
    EXPECT_THAT(log.ErrorList().front(), ::testing::HasSubstr("Error, destination file path is empty!"));
}

TEST_F(WatchQueueTest, AddWatchSavesAndStartsAndShutdownSavesStopsAndDiscards) {
    WatchDialogValues values;
    values.sourcePath = in.path();
    values.fileFilter = "*.ppt";
    values.formatCaption = formats.at(0).displayText;
    // AddWatch both starts the new row and writes it to watcher.ini, as the reload into a separate
    // list shows.
    runtime.AddWatch(values);
    EXPECT_TRUE(list[0].running());
    WatchList stored;
    LoadWatchList(runtime.iniPath(), stored);
    ASSERT_EQ(stored.size(), 1u);

    sender.Tag = static_cast<std::intptr_t>(list[0].id);
    report("left.ppt");
    list[0].checked = false;
    // At shutdown the row is stopped, the queued left.ppt is dropped unconverted, and the
    // unchecked state is saved.
    runtime.Shutdown();
    EXPECT_FALSE(list[0].running());
    EXPECT_TRUE(runtime.WatchQueue().empty());
    WatchList after;
    LoadWatchList(runtime.iniPath(), after);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].checked);
    EXPECT_THAT(engine.calls, IsEmpty());
}

TEST_F(WatchQueueTest, AFileThatStaysInUseIsConvertedAtTheLimitUnlessTheProgramEnds) {
    sender.Tag = static_cast<std::intptr_t>(list[addRow(in.path())].id);
    int probes = 0;
    // The file always reports in use, so only the limit can end the wait; probes counts how often
    // it is asked.
    env.fileInUse = [&](const std::string&) {
        ++probes;
        return true;
    };
    // The 150 ms limit allows about three probes at 50 ms apart.
    runtime.fileInUseLimit = 150ms;
    report("locked.ppt");
    idle();
    EXPECT_GE(probes, 2);
    // Tested every 50 ms, not in a busy loop.
    EXPECT_LE(probes, 150 / 50 + 2);
    EXPECT_THAT(sources(), ElementsAre(in.path() + "locked.ppt"));

    // Shutdown does not wait out the limit, and converts nothing.
    runtime.fileInUseLimit = FileInUseLimit;
    env.fileInUse = [&](const std::string&) {
        // The first probe asks the loop to shut down, which must end the wait at once instead of
        // after the full limit.
        loop.requestShutdown();
        return true;
    };
    report("abandoned.ppt");
    idle();
    // Still one call: the abandoned file was not converted.
    EXPECT_EQ(engine.calls.size(), 1u);
}

TEST_F(WatchQueueTest, OfficeLockFilesAndFilesAlreadyWaitingAreNotQueuedAndWhatIsLeftAtShutdownIsCounted) {
    sender.Tag = static_cast<std::intptr_t>(list[addRow(in.path())].id);
    report(".~lock.a.ppt#");
    report("a.ppt");
    // A Renamed report of a.ppt while a.ppt is already waiting for the same row adds nothing, and
    // the lock file is skipped.
    report("a.ppt", TFileOperation::Renamed);
    report("b.ppt");
    ASSERT_EQ(runtime.WatchQueue().size(), 2u);
    EXPECT_EQ(runtime.WatchQueue().front().path, in.path() + "a.ppt");
    // A second watch of the folder converts it its own way.
    TFileSystemWatcher other{loop};
    other.Tag = static_cast<std::intptr_t>(list[addRow(in.path(), "*.ppt", "", false, 2)].id);
    // The same file for another row, with format 2, is a separate node, making three.
    runtime.WatchChanged(other, TFileOperation::Added, in.path() + "a.ppt", in.path());
    ASSERT_EQ(runtime.WatchQueue().size(), 3u);
    bool done = false;
    runtime.ProcessWatchQueue(done);
    // The queue holds b.ppt and a.ppt for the second row; a.ppt for the first row is no longer
    // waiting, so it is queued again, giving three.
    report("a.ppt");  // arrived again once its node was taken: converted again
    runtime.Shutdown();
    EXPECT_TRUE(runtime.WatchQueue().empty());
    ASSERT_FALSE(log.DayLog().empty());
    // Shutdown empties the queue and logs how many nodes it dropped.
    EXPECT_THAT(log.DayLog().back(), ::testing::HasSubstr("3 queued files were not converted"));
}

TEST_F(WatchQueueTest, TrayFollowsTheRows) {
    test::FakeWatchTray tray;
    // A second runtime with its own ini file and a tray, sharing the fixture's list and loop.
    WatchRuntime withTray{env, list, finder, loop, state.path() + "tray.ini", &tray};
    std::size_t row = addRow(in.path());
    withTray.StartWatch();
    sender.Tag = static_cast<std::intptr_t>(list[row].id);
    test::writeFile(in.path() + "a.ppt", "");
    withTray.WatchChanged(sender, TFileOperation::Added, in.path() + "a.ppt", in.path());
    bool done = false;
    withTray.ProcessWatchQueue(done);
    withTray.StopWatch({row});
    const std::string watching = "hint watching, Pictavo 3.0 Build130220";
    // Expected sequence: still at first, the watching hint on start, then an animated tray and a
    // converting hint during the node. After the node it goes still and shows the watching hint
    // again, and stopped follows StopWatch.
    EXPECT_THAT(tray.looks, ElementsAre("still", watching, "animate",
                                        "hint converting " + in.path() + "a.ppt, Pictavo 3.0 Build130220", "still",
                                        watching, "stopped"));
}

}  // namespace
}  // namespace pictavo::watch
