/*
 * Runs runCommandLineProgram against the JobsFixture's fake engine, finder, prompt, pump and
 * clock. Each test then checks what was converted, where it was written, the exit code, and the
 * error log, day log and settings file left in the state folder. The engine records every
 * conversion call, every start (ensureCalls) and every release, and sources() gives the sources
 * that were converted. State files stay between runs within one test, so a later run reads the
 * set.ini that an earlier run wrote or that the test planted. Tests that need real signal handling
 * build their own RunParts around an EventLoop.
 */
#include "shell/command_line_run.h"

#include "common/event_loop.h"
#include "common/unique_fd.h"
#include "jobs/command_line.h"
#include "support/jobs_fixture.h"
#include "support/scoped_env.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <map>
#include <sys/file.h>
#include <thread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::shell {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// The locks and the autostart entry all lie in the state folder, so no run touches the user's real
// files; openHelp only counts its calls.
struct CommandLineRun : test::JobsFixture {
    int helpOpened = 0;
    RunParts parts{.converter = engine,
                   .finder = finder,
                   .prompt = prompt,
                   .pump = pump,
                   .clock = clock,
                   .openHelp = [this] { ++helpOpened; },
                   .stateFolder = state.path(),
                   .commandLineLock = state.path() + "cl.lock",
                   .folderWatchLock = state.path() + "fw.lock",
                   .autostartEntry = state.path() + "autostart/pictavo.desktop",
                   .executable = "/usr/bin/pictavo"};

    // Returns the program's exit code for these arguments.
    int run(std::vector<std::string> arguments) { return runCommandLineProgram(arguments, parts); }
    // The repeated equality checks within one test show that each run leaves only its own errors
    // here.
    std::string errorLog() { return readFile(state.path() + "error.log"); }
};

// With no switches the stored defaults apply: format 17, written beside the source as .jpg.
TEST_F(CommandLineRun, ConvertsAFileWithTheStoredDefaults) {
    std::string deck = work.file("talks/deck.ppt");
    // The sibling deck is not converted, because a file source names one file.
    work.file("talks/other.ppt");
    EXPECT_EQ(run({deck}), 0);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].source, deck);
    EXPECT_EQ(engine.calls[0].destination, work.path() + "talks/deck.jpg");
    EXPECT_EQ(engine.calls[0].formatCode, "17");
    // This is the options text the defaults produce; the next test shows how switches add to it.
    EXPECT_EQ(engine.calls[0].options, "\r\ntextdelimit=-1\r\n\r\n");
    EXPECT_EQ(engine.releaseCalls, 1);
    // 200 is the restart count when set.ini names none; the test below sets 7 in set.ini and reads
    // it back.
    EXPECT_EQ(engine.restartAfterDocuments, 200);
    EXPECT_TRUE(fs::exists(state.path() + "set.ini"));
    // A successful file gets a "successfully convert" line naming its source in the day log.
    EXPECT_NE(readFile(state.path() + "13.log").find("successfully convert " + deck), std::string::npos);
}

TEST_F(CommandLineRun, SwitchNamesInAnyCaseAndValuesKeepTheirCase) {
    std::string deck = work.file("talks/deck.ppt");
    // Switch names match in any case, while values such as "Secret" keep theirs; format 19 gives
    // .bmp, and /D:Out puts the result under work's Out folder, not beside the source in talks.
    EXPECT_EQ(run({"/F:19", "/D:Out", "/P:Secret", "/PRF:0", "/t:9", "/SR:2", "/PluginSave", deck}), 0);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].formatCode, "19");
    EXPECT_EQ(engine.calls[0].destination, work.path() + "Out/deck.bmp");
    // The option lines come in a fixed order, whatever the order of the switches.
    EXPECT_EQ(engine.calls[0].options,
              "\r\nopenpassword=Secret\r\nrunplugin\r\nrunpluginsave\r\ntextdelimit=-1\r\n\r\nsheetrangedelimit=2\r\n");
    // The run's switches are not written back to the store.
    EXPECT_NE(readFile(state.path() + "set.ini").find("Manual Destination File Format=17"), std::string::npos);
}

TEST_F(CommandLineRun, FormatSwitchValues) {
    std::string deck = work.file("deck.ppt");
    // An empty /f: value falls back to the stored format, 17.
    EXPECT_EQ(run({"/f:", deck}), 0);
    EXPECT_EQ(engine.calls.at(0).formatCode, "17");
    EXPECT_EQ(run({"/F:16", deck}), 0);
    EXPECT_EQ(run({"/F:17", deck}), 0);
    // The call list is not cleared between these runs, so the calls pile up in run order.
    EXPECT_EQ(engine.calls.at(1).formatCode, "16");
    EXPECT_EQ(engine.calls.at(2).formatCode, "17");

    engine.calls.clear();
    // "017" is refused even though it reads as 17; both error lines are counted, and the exit code
    // is 2.
    EXPECT_EQ(run({"/f:017", deck}), 2);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(errorLog(), "Error, File Format 017 do not exist!\r\nError, Can not get Destination File Format!\r\n");
    // The run ended before its batch: the program was not even started.
    EXPECT_EQ(engine.ensureCalls, 3);

    // Bad integer switch values end the run with one error and exit code 1, before anything is
    // converted.
    EXPECT_EQ(run({"/t:x", deck}), 1);
    EXPECT_EQ(errorLog(), "Error, Source Text File Delimited Format must be integer!\r\n");
    EXPECT_EQ(run({"/prt:two", deck}), 1);
    EXPECT_EQ(errorLog(), "Error, reason is 'two' is not a valid integer value\r\n");
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(CommandLineRun, ParallelSwitchChoosesOneOfficeOrSeveralAndABadCountEndsTheRun) {
    test::FakeConverterFactory offices;
    parts.converterFactory = &offices;
    const std::string a = work.file("talks/a.ppt");
    const std::string b = work.file("talks/b.ppt");
    // With /j:1 the fixture's own engine converts and the factory makes no office.
    EXPECT_EQ(run({"/j:1", work.path() + "talks/*.ppt"}), 0);
    EXPECT_THAT(sources(), ::testing::UnorderedElementsAre(a, b));
    EXPECT_TRUE(offices.made.empty());

    engine.calls.clear();
    // With /J:2 the factory makes two offices that share the two files, and the fixture's engine
    // stays idle.
    EXPECT_EQ(run({"/J:2", work.path() + "talks/*.ppt"}), 0);
    EXPECT_TRUE(engine.calls.empty());
    ASSERT_EQ(offices.made.size(), 2u);
    EXPECT_EQ(offices.sources().size(), 2u);
    for (auto* office : offices.made) EXPECT_EQ(office->releaseCalls, 1) << "every office is released at the end";

    // Accepted counts are 1 to 4; the quoted value is the text after "/j:", so "/j:5" reports "5"
    // and "/j:" reports an empty string.
    for (const char* bad : {"/j:0", "/j:5", "/j:two", "/j:"}) {
        EXPECT_EQ(run({bad, a}), 1) << bad;
        EXPECT_EQ(errorLog(), "Error, /j: wants the number of documents to convert at once, 1 to 4, not \"" +
                                  std::string(bad).substr(3) + "\"!\r\n");
    }
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(CommandLineRun, StoredFormatIsTheDefaultAndAnUnknownOneCounts) {
    std::string deck = work.file("deck.ppt");
    // Stored format 16 gives .gif, and the stored restart count replaces the default of 200.
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nManual Destination File Format=16\r\nRestart Office After Documents=7\r\n");
    EXPECT_EQ(run({deck}), 0);
    EXPECT_EQ(engine.calls.at(0).destination, work.path() + "deck.gif");
    EXPECT_EQ(engine.restartAfterDocuments, 7);

    // Format 99 is unknown, so the run falls back to 17.
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nManual Destination File Format=99\r\n");
    // The batch empties the error list, so the stored format's error does not count in the exit code.
    EXPECT_EQ(run({deck}), 0);
    EXPECT_EQ(engine.calls.back().formatCode, "17");
}

TEST_F(CommandLineRun, NamePatternWithoutDestinationFolder) {
    std::string deck = work.file("talks/deck.ppt");
    // The pattern is added after the stem; "121324" is month 12, day 13, year 24 from the fixture
    // clock, and without /D the result stays beside the source.
    EXPECT_EQ(run({"/dfn:*mmddyy", deck}), 0);
    EXPECT_EQ(engine.calls.at(0).destination, work.path() + "talks/deck121324.jpg");
}

TEST_F(CommandLineRun, SourceForms) {
    work.file("talks/deck.ppt");
    work.file("talks/a/deck.ppt");
    work.file("talks/a/b/deck.ppt");
    work.file("talks/a/other.ppt");
    work.file("talks/x.pps");
    // "/s" with a file source finds that name in every sub-folder.
    EXPECT_EQ(run({"/s", work.path() + "talks/deck.ppt"}), 0);
    auto found = sources();
    // Sorted, because the order in which the finder reports files is not fixed.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{work.path() + "talks/a/b/deck.ppt", work.path() + "talks/a/deck.ppt",
                                               work.path() + "talks/deck.ppt"}));
    // A folder without its final "/" is its parent with the mask *.ppt.
    engine.calls.clear();
    EXPECT_EQ(run({work.path() + "talks/a"}), 0);
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "talks/deck.ppt"});
    engine.calls.clear();
    EXPECT_EQ(run({work.path() + "talks/a/b"}), 0);
    EXPECT_EQ(sources(), (std::vector<std::string>{work.path() + "talks/a/deck.ppt", work.path() + "talks/a/other.ppt"}));
    work.folder("talks/empty");
    // An empty folder named with its final "/" finds nothing, which is an error and gives exit
    // code 1.
    EXPECT_EQ(run({work.path() + "talks/empty/"}), 1);
    EXPECT_EQ(errorLog(), "Error, Can not convert " + work.path() + "talks/empty/*.ppt! Error Reason is \"can not find files\"\r\n");
    // A bare name is looked for in the current folder.
    engine.calls.clear();
    fs::current_path(work.path() + "talks");
    // Masks match regardless of case: *.PPS finds x.pps.
    EXPECT_EQ(run({"*.PPS"}), 0);
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "talks/x.pps"});
}

TEST_F(CommandLineRun, ANameWithSemicolonsIsAMaskListUnlessItNamesAFile) {
    // sub/f.pptx is one level down and is never expected, so a mask list does not search
    // sub-folders.
    for (const char* name : {"a.ppt", "b.pptx", "c.odp", "d.pps", "e.txt", "sub/f.pptx"}) work.file("talks/" + std::string(name));
    const std::string t = work.path() + "talks/";
    struct Case {
        std::string source;
        std::vector<std::string> converted;
    } cases[] = {
        {"*.ppt;*.pptx", {t + "a.ppt", t + "b.pptx"}},
        {"*.pptx;*.odp", {t + "b.pptx", t + "c.odp"}},
        {"*.odp; *.pps ;", {t + "c.odp", t + "d.pps"}},
        {"b.pptx;c.odp", {t + "b.pptx", t + "c.odp"}},
        {"*.ppt;*.pptx;*.pps;*.odp", {t + "a.ppt", t + "b.pptx", t + "c.odp", t + "d.pps"}},
    };
    for (const auto& c : cases) {
        engine.calls.clear();
        EXPECT_EQ(run({t + c.source}), 0) << c.source << "\n" << errorLog();
        auto found = sources();
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.converted) << c.source;
    }
    // A file really called so is that one file, not the masks its name would make.
    const std::string literal = work.file("talks/c.odp;b.pptx");
    engine.calls.clear();
    EXPECT_EQ(run({literal}), 0) << errorLog();
    EXPECT_EQ(sources(), std::vector<std::string>{literal});
}

TEST_F(CommandLineRun, SourceNamesWithParenthesesBracketsSemicolonsAndLineBreaks) {
    // Names the masks could be mistaken for; none of them may be converted by another's run.
    work.file("talks/deck 1.pptx");
    // An extension-less file named "a" sits beside "a;b.pptx", where splitting on ";" would find
    // it.
    work.file("talks/a");
    for (const std::string stem : {"deck (1)", "deck [1]", "a;b", "line\nbreak", "x)<-y->"}) {
        std::string deck = work.file("talks/" + stem + ".pptx");
        engine.calls.clear();
        EXPECT_EQ(run({deck}), 0) << stem << "\n" << errorLog();
        EXPECT_EQ(sources(), std::vector<std::string>{deck});
        // Guarded so that a run that converted nothing does not read past the end of the call
        // list.
        if (!engine.calls.empty()) {
            EXPECT_EQ(engine.calls[0].destination, work.path() + "talks/" + stem + ".jpg");
        }
    }
    // The name's line break is shown, not made: each log line stays one line.
    const std::string day = readFile(state.path() + "13.log");
    EXPECT_EQ(day.find("line\nbreak"), std::string::npos) << day;
    // The line break is written as the two characters "\" and "n".
    EXPECT_NE(day.find("successfully convert " + work.path() + "talks/line\\nbreak.pptx"), std::string::npos) << day;
}

TEST_F(CommandLineRun, ExcludeWordsFromFilesWithByteOrderMarks) {
    work.file("in/keep.ppt");
    work.file("in/draft.ppt");
    // The UTF-8 byte order mark is dropped and CRLF separates the words, so "draft" excludes
    // draft.ppt.
    std::string utf8 = work.file("words8.txt", "\xEF\xBB\xBF" "draft\r\nnothing");
    // The length 12 keeps the embedded zero bytes: a 2-byte mark plus five 2-byte characters.
    std::string utf16 = work.file("words16.txt", std::string("\xFF\xFE" "d\0r\0a\0f\0t\0", 12));
    EXPECT_EQ(run({"/ef:" + utf8, work.path() + "in/"}), 0);
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "in/keep.ppt"});
    engine.calls.clear();
    // UTF-16 is read byte for byte: its words hardly ever match.
    EXPECT_EQ(run({"/e:keep", "/ef:" + utf16, work.path() + "in/"}), 0);
    // Both files convert here, so neither "keep" nor the UTF-16 words kept anything out in this
    // run.
    EXPECT_EQ(sources(), (std::vector<std::string>{work.path() + "in/draft.ppt", work.path() + "in/keep.ppt"}));
    // An unreadable file is an error and converts nothing: going on would convert, and with
    // "Delete Source File After Conversion" delete, the very files the words were to keep out.
    engine.calls.clear();
    options.flags.deleteSourceAfterConversion = true;
    // The start count is taken before the run, to show that the failing run starts no office.
    const int started = engine.ensureCalls;
    const std::string missing = work.path() + "missing.txt";
    EXPECT_EQ(run({"/e:keep", "/ef:" + missing, work.path() + "in/"}), 1);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(engine.ensureCalls, started);
    EXPECT_TRUE(errorLog().starts_with("Error, Can not read the exclude words file " + missing + "! Error Reason is "))
        << errorLog();
    // The deletion option is on, yet the source survives because nothing was converted.
    EXPECT_TRUE(fs::exists(work.path() + "in/draft.ppt"));
}

TEST_F(CommandLineRun, AMissingSourceIsAnErrorAndStartsNoOffice) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{work.path() + "nowhere/deck.ppt"}, "Error, \"" + work.path() + "nowhere/\" is not exists!"},
        {{"/f:19", "/s"}, "Error, no source given: name a file, a file mask or a folder (see --help)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments), 1) << c.error;
        EXPECT_EQ(errorLog(), c.error + "\r\n");
        // The same error also reaches the day log, indented by three spaces.
        EXPECT_NE(readFile(state.path() + "13.log").find("   " + c.error + "\r\n"), std::string::npos);
    }
    // Neither case started the office.
    EXPECT_EQ(engine.ensureCalls, 0);
    // Nothing found is an error too, and still no reason to start the office.
    work.folder("empty");
    EXPECT_EQ(run({work.path() + "empty/"}), 1);
    EXPECT_EQ(engine.ensureCalls, 0);
}

// A K/N share takes the files at positions K, K+N, and so on in sorted order: 1/3 of a, b, c, d
// gives a and d, and 2/3 gives b.
TEST_F(CommandLineRun, ShardConvertsItsShareAndABadOneConvertsNothing) {
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt", "d.ppt"}) work.file(std::string("in/") + name);
    const std::string in = work.path() + "in/";
    using Environment = std::map<std::string, std::string>;
    struct Case {
        std::vector<std::string> arguments;
        Environment environment;
        std::vector<std::string> converted;
        std::string error;
    };
    const Case cases[] = {
        {{"--shard", "2/3", in}, {}, {in + "b.ppt"}, ""},
        {{in, "--SHARD=1/3"}, {}, {in + "a.ppt", in + "d.ppt"}, ""},
        {{"--shard", "1/1", in}, {}, {in + "a.ppt", in + "b.ppt", in + "c.ppt", in + "d.ppt"}, ""},
        {{"--shard", "auto", in}, {{"JOB_COMPLETION_INDEX", "0"}, {"JOB_COMPLETIONS", "2"}}, {in + "a.ppt", in + "c.ppt"}, ""},
        {{"--shard", "auto", in},
         {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "2"}, {"SLURM_ARRAY_TASK_MIN", "2"},
          {"SLURM_ARRAY_TASK_MAX", "3"}},
         {in + "b.ppt", in + "d.ppt"}, ""},
        // Five shares of four files: the fifth has nothing to do, which is no error.
        {{"--shard", "5/5", in}, {}, {}, ""},
        {{"--shard", "4/3", in}, {}, {}, "Error, --shard \"4/3\" is not K/N with whole numbers 1 <= K <= N, nor auto"},
        {{in, "--shard"}, {}, {}, "Error, --shard needs a value: K/N with whole numbers 1 <= K <= N, or auto"},
        {{"--shard", "auto", in}, {{"JOB_COMPLETION_INDEX", "2"}}, {},
         "Error, --shard auto: JOB_COMPLETION_INDEX is set but JOB_COMPLETIONS is not; set it in the Job's manifest "
         "to the number of completions"},
    };
    for (const Case& c : cases) {
        engine.calls.clear();
        engine.ensureCalls = 0;
        // Each case supplies its own environment lookup, so the real process environment plays no
        // part; the lambda refers to c only while run is in progress.
        parts.environment = [&c](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        // Every case has at least two arguments, so both indexes are valid.
        const std::string described = c.arguments[0] + " " + c.arguments[1];
        EXPECT_EQ(run(c.arguments), c.error.empty() ? 0 : 1) << described;
        auto converted = sources();
        std::sort(converted.begin(), converted.end());
        EXPECT_EQ(converted, c.converted) << described;
        if (!c.error.empty()) {
            EXPECT_EQ(errorLog(), c.error + "\r\n") << described;
        }
        // Nothing to convert starts no office.
        EXPECT_EQ(engine.ensureCalls, c.converted.empty() ? 0 : 1) << described;
    }
}

// "/?" anywhere opens the help and converts nothing, with exit code 0.
TEST_F(CommandLineRun, HelpConvertsNothing) {
    std::string deck = work.file("deck.ppt");
    EXPECT_EQ(run({deck, "/?"}), 0);
    EXPECT_EQ(run({"/?"}), 0);
    EXPECT_EQ(helpOpened, 2);
    EXPECT_TRUE(engine.calls.empty());
    // A missing source is still reported before the help opens.
    EXPECT_EQ(run({work.path() + "nowhere/", "/?"}), 1);
    EXPECT_EQ(helpOpened, 3);
    EXPECT_EQ(engine.ensureCalls, 0);
}

TEST_F(CommandLineRun, AnInterruptedRunFinishesTheFileUnderWaySavesItsLinesAndCountsOneMore) {
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt", "d.ppt"}) work.file(std::string("in/") + name);
    // The pump is asked to stop while the second file converts: that file still finishes, and the
    // two files left are never started.
    engine.during = [&] {
        if (engine.calls.size() == 1) pump.requestShutdown();  // during the second file
    };
    // The interruption is reported as an error, which gives exit code 1.
    EXPECT_EQ(run({work.path() + "in/"}), 1);
    const std::vector<std::string> converted = sources();
    ASSERT_EQ(converted.size(), 2u);
    const std::string interrupted = "Error, the run was interrupted; the files not converted yet are left as they are";
    EXPECT_EQ(errorLog(), interrupted + "\r\n");
    const std::string day = readFile(state.path() + "13.log");
    for (const std::string& source : converted) {
        EXPECT_NE(day.find("successfully convert " + source), std::string::npos) << day;
        EXPECT_TRUE(fs::exists(source.substr(0, source.size() - 3) + "jpg")) << source;
    }
    // The interruption is the last line of the day log, after the lines of the files that were
    // converted.
    EXPECT_TRUE(day.ends_with("   " + interrupted + "\r\n")) << day;
    // The engine is released even though the run was interrupted.
    EXPECT_EQ(engine.releaseCalls, 1);
}

// A real SIGTERM is raised during the first file; the hook then waits up to 1000 times 10 ms for
// the loop to notice before letting that file finish.
TEST_F(CommandLineRun, SigtermEndsTheRunAfterTheFileUnderWay) {
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt"}) work.file(std::string("in/") + name);
    EventLoop loop;
    RunParts withSignals{.converter = engine,
                         .finder = finder,
                         .prompt = prompt,
                         .pump = loop,
                         .clock = clock,
                         .stateFolder = state.path(),
                         .commandLineLock = state.path() + "cl.lock",
                         .folderWatchLock = state.path() + "fw.lock",
                         .autostartEntry = state.path() + "autostart/pictavo.desktop",
                         .executable = "/usr/bin/pictavo"};
    engine.during = [&] {
        if (!engine.calls.empty()) return;
        ASSERT_EQ(raise(SIGTERM), 0);
        // The signal reaches the loop through a thread of its own.
        for (int i = 0; i < 1000 && !loop.shuttingDown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    // The loop is passed in so that the run listens to its signals; only one file is converted.
    EXPECT_EQ(runCommandLineProgram({work.path() + "in/"}, withSignals, &loop), 1);
    ASSERT_EQ(sources().size(), 1u);
    const std::string source = sources()[0];
    EXPECT_TRUE(fs::exists(source.substr(0, source.size() - 3) + "jpg"));
    EXPECT_NE(readFile(state.path() + "13.log").find("successfully convert " + source), std::string::npos);
}

// flock locks belong to the open file, so a second open in this same process still blocks a run
// that wants the lock.
TEST_F(CommandLineRun, SigtermEndsARunWaitingForItsTurnToSaveTheLogs) {
    work.file("in/a.ppt");
    work.file("in/b.ppt");
    // Another process (here another open file) holds the logs' save lock and does not let go.
    UniqueFd holder(::open((state.path() + ".logs.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(flock(holder.get(), LOCK_EX), 0);
    EventLoop loop;
    // The members are given in declaration order; nullptr and {} leave empty the two members
    // between clock and stateFolder.
    RunParts withSignals{engine, finder, prompt, loop, clock, nullptr, {}, state.path(), state.path() + "cl.lock",
                         state.path() + "fw.lock", state.path() + "autostart/pictavo.desktop", "/usr/bin/pictavo"};
    engine.during = [&] {
        if (!engine.calls.empty()) return;
        ASSERT_EQ(raise(SIGTERM), 0);
        for (int i = 0; i < 1000 && !loop.shuttingDown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    // Run on another thread so that a run stuck on the lock shows up as a timeout instead of
    // hanging the test.
    auto run = std::async(std::launch::async, [&] { return runCommandLineProgram({work.path() + "in/"}, withSignals, &loop); });
    const bool ended = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    holder.reset();  // lets a run that ignored the signal end, so that the test itself ends
    EXPECT_TRUE(ended);
    EXPECT_EQ(run.get(), 1);
    EXPECT_EQ(sources().size(), 1u);
    // The lines could not be saved: the run says so rather than waiting on.
    ASSERT_FALSE(prompt.boxes.empty());
    // The message shown to the user names the lock file it could not get.
    EXPECT_THAT(prompt.boxes.back().text, ::testing::HasSubstr(".logs.lock"));
}

TEST_F(CommandLineRun, FailuresCountKeepTheirSourcesAndTheExitCodeStopsAt255) {
    // Without a host the one file fails, which counts one error and gives exit code 1.
    engine.hostAvailable = false;
    EXPECT_EQ(run({work.file("deck.ppt")}), 1);
    engine.hostAvailable = true;

    state.file("set.ini", "[Veltrana\\Pictavo]\r\nCreate Log File=0\r\n");
    for (int i = 0; i < 300; ++i) work.file("many/fail" + std::to_string(i) + ".ppt");
    // 300 failures would make 300, but an exit status ends at 255.
    EXPECT_EQ(run({work.path() + "many/"}), 255);
    EXPECT_EQ(engine.calls.size(), 300u);

    // "Delete Source File After Conversion" takes only the sources that converted.
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nDelete Source File After Conversion=1\r\n");
    const std::string good = work.file("some/good.ppt");
    const std::string bad = work.file("some/fail.ppt");
    // One failure gives exit code 1; the deck that converted is deleted and the one that failed is
    // kept.
    EXPECT_EQ(run({work.path() + "some/"}), 1);
    EXPECT_FALSE(fs::exists(good));
    EXPECT_TRUE(fs::exists(bad));
}

// XDG_DATA_HOME points into work: with no Trash folder there the source is removed outright; once
// the folder exists, the source moves to Trash/files with a .trashinfo holding its former path.
TEST_F(CommandLineRun, ADeletedSourceGoesToTheTrashOnlyWhereTheDesktopMadeOne) {
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nDelete Source File After Conversion=1\r\n");
    test::ScopedEnv data("XDG_DATA_HOME", work.path() + "data");
    const std::string deck = work.file("talks/deck.ppt", "deck");
    EXPECT_EQ(run({deck}), 0);
    EXPECT_FALSE(fs::exists(deck));
    EXPECT_FALSE(fs::exists(work.path() + "data/Trash"));

    work.folder("data/Trash");
    // The deck is written again with different content, so the file found in the trash is clearly
    // this one.
    work.file("talks/deck.ppt", "deck again");
    EXPECT_EQ(run({deck}), 0);
    EXPECT_FALSE(fs::exists(deck));
    EXPECT_EQ(readFile(work.path() + "data/Trash/files/deck.ppt"), "deck again");
    EXPECT_NE(readFile(work.path() + "data/Trash/info/deck.ppt.trashinfo").find("Path=" + deck + "\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pictavo::shell
