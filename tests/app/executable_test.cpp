/*
 * Runs the built program end to end: each test forks, sets the fixture's environment in the child,
 * changes into the work folder and execs the fake-office or the real binary with standard output
 * and error sent to files. It then checks the exit code, the "successfully convert" lines, the
 * pictures on disk and the logs in the state folder. start and finish are separate so a test can
 * signal a running process or run two at once; run joins them. Tests add variables to environment
 * before a start, and each later run sees them.
 */
#include "common/text_file.h"
#include "common/unique_fd.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo::app {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runtimeBinary;
using test::TempDir;

// exitCode stays -1 when the child did not exit normally, for example when a signal killed it; out
// and err hold the whole redirected files.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Runs the program in its own state, lock and configuration folders.
struct ExecutableTest : ::testing::Test {
    // home holds the state, runtime and configuration folders plus the .out and .err files of each
    // run; work is the child's current folder, so relative sources in the tests resolve inside it.
    TempDir home;
    TempDir work;
    // Applied in order with setenv overwriting, so a later push_back of the same name (DISPLAY
    // ":99" below) wins over the empty default. The empty display variables keep runs away from
    // any display the test itself has.
    std::vector<std::pair<std::string, std::string>> environment{{"PICTAVO_HOME", home.path() + "state"},
                                                                 {"XDG_RUNTIME_DIR", home.path()},
                                                                 {"XDG_CONFIG_HOME", home.path() + "config"},
                                                                 {"DISPLAY", ""},
                                                                 {"WAYLAND_DISPLAY", ""}};

    // tag names the two output files, so processes running at the same time need different tags
    // ("first", "second"); a reused tag truncates the earlier files.
    pid_t start(const std::string& program, const std::vector<std::string>& arguments, const std::string& tag) {
        std::string out = home.path() + tag + ".out", err = home.path() + tag + ".err";
        pid_t pid = fork();
        if (pid == 0) {
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            // A child that cannot enter the work folder exits with 127, the same code as a failed
            // exec.
            if (chdir(work.path().c_str()) != 0) _exit(127);
            UniqueFd o(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            UniqueFd e(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            // The copies made by dup2 do not carry FD_CLOEXEC, so descriptors 1 and 2 survive
            // execv while the UniqueFd originals are closed by it.
            dup2(o.get(), 1);
            dup2(e.get(), 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // _exit, not exit, so the forked copy of the test process runs none of its exit
            // handlers or buffered output.
            _exit(127);
        }
        return pid;
    }
    // The files are read only after waitpid, when the child has ended and all it wrote is in them.
    Outcome finish(pid_t pid, const std::string& tag) {
        int status = 0;
        waitpid(pid, &status, 0);
        Outcome outcome;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = readFile(home.path() + tag + ".out");
        outcome.err = readFile(home.path() + tag + ".err");
        return outcome;
    }
    // Every run uses the tag "run", so a test can look only at the latest run's output.
    Outcome run(const std::vector<std::string>& arguments, const std::string& program = "pictavo_fake_office") {
        return finish(start(runtimeBinary(program), arguments, "run"), "run");
    }
};

TEST_F(ExecutableTest, HelpAndVersionConvertNothing) {
    Outcome help = run({"--help"}, "pictavo");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: pictavo"), std::string::npos);
    EXPECT_NE(help.out.find("Exit code"), std::string::npos);
    Outcome version = run({"--version"}, "pictavo");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Pictavo 3.0 Build130220\n");
    // Neither switch may start a session: no settings file appears in the state folder.
    EXPECT_FALSE(fs::exists(home.path() + "state/set.ini"));
}

TEST_F(ExecutableTest, ExitCodesOfTheCommandLine) {
    work.file("talks/deck.ppt", "slides=2\nsize=8x6\n");
    work.file("talks/fail.pps", "open-error=The file is damaged.\n");
    work.folder("empty");

    Outcome ok = run({"/F:19", "talks/deck.ppt"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_TRUE(fs::exists(work.path() + "talks/deck/Slide1.BMP"));
    EXPECT_TRUE(fs::exists(work.path() + "talks/deck/Slide2.BMP"));
    EXPECT_NE(ok.out.find("        successfully convert " + work.path() + "talks/deck.ppt to " + work.path() +
                          "talks/deck.bmp"),
              std::string::npos)
        << ok.out;

    // The second run writes into the same picture folder as the first; the test expects no BMP of
    // the first run to remain there.
    Outcome jpg = run({"talks/deck.ppt"});
    EXPECT_EQ(jpg.exitCode, 0) << jpg.err;
    EXPECT_TRUE(fs::exists(work.path() + "talks/deck/Slide2.jpg"));
    EXPECT_FALSE(fs::exists(work.path() + "talks/deck/Slide2.BMP"));

    // An empty "/f:" value is accepted; the failure comes from fail.pps, whose content makes the
    // fake office report an open error, and gives exit code 1.
    Outcome failed = run({"/f:", "talks/*.pps"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.out.find("   Error, Can not convert " + work.path() + "talks/fail.pps! Error Reason is "),
              std::string::npos)
        << failed.out;

    EXPECT_EQ(run({"empty/"}).exitCode, 1);
    // An unknown format is exit code 2, and error.log must then hold exactly these two CRLF-ended
    // lines.
    EXPECT_EQ(run({"/f:017", "talks/deck.ppt"}).exitCode, 2);
    EXPECT_EQ(readFile(home.path() + "state/error.log"),
              "Error, File Format 017 do not exist!\r\nError, Can not get Destination File Format!\r\n");
    EXPECT_EQ(run({"/t:nine", "talks/deck.ppt"}).exitCode, 1);

    // Only runs started after this line see the variable; the earlier runs already had their
    // environment.
    environment.push_back({"PICTAVO_TEST_NOT_INSTALLED", "1"});
    Outcome noHost = run({"talks/deck.ppt"});
    EXPECT_EQ(noHost.exitCode, 1);
    EXPECT_NE(noHost.out.find("   Can not load Microsoft PowerPoint"), std::string::npos) << noHost.out;
}

/// "source to destination" of every success line the run printed, sorted.
std::vector<std::string> conversions(const Outcome& outcome) {
    // The marker is searched anywhere in a line, and the results are sorted so that runs
    // converting several files in any order compare equal.
    std::vector<std::string> found;
    const std::string marker = "        successfully convert ";
    for (const std::string& line : splitLines(outcome.out))
        if (auto at = line.find(marker); at != std::string::npos) found.push_back(line.substr(at + marker.size()));
    std::sort(found.begin(), found.end());
    return found;
}

std::string todayAs(const char* layout) {
    std::time_t now = std::time(nullptr);
    // 32 bytes hold any date the layouts used here produce.
    char text[32];
    std::strftime(text, sizeof text, layout, std::localtime(&now));
    return text;
}

TEST_F(ExecutableTest, SwitchesAndSourceFormsWithTheRealFinder) {
    const std::string w = work.path();
    for (const char* deck : {"talks/deck.ppt", "talks/a/deck.ppt", "talks/a/b/deck.ppt", "talks/a/other.ppt",
                             "in/keep.ppt", "in/draft.ppt"})
        work.file(deck, "slides=1\nsize=8x6\n");
    // UTF-8 mark, then "draft" and "nothing" on CRLF lines; the case using it converts keep.ppt
    // only.
    work.file("words8.txt", "\xEF\xBB\xBF" "draft\r\nnothing");
    // The length 12 is given because the text holds zero bytes: two mark bytes plus five
    // characters of two bytes each.
    work.file("words16.txt", std::string("\xFF\xFE" "d\0r\0a\0f\0t\0", 12));
    const std::string deckJpg = w + "talks/deck.ppt to " + w + "talks/deck.jpg";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> converted;
    };
    const Case cases[] = {
        {{"/F:17", "talks/deck.ppt"}, {deckJpg}},
        {{"/f:", "talks/deck.ppt"}, {deckJpg}},
        {{"/t:9", "talks/deck.ppt"}, {deckJpg}},
        {{"/prf:0", "talks/deck.ppt"}, {deckJpg}},
        // A file source with "/s" is that name in every sub-folder.
        {{"/s", w + "talks/deck.ppt"},
         {w + "talks/a/b/deck.ppt to " + w + "talks/a/b/deck.jpg", w + "talks/a/deck.ppt to " + w + "talks/a/deck.jpg",
          deckJpg}},
        // Without its final "/", a folder is its parent with the mask *.ppt.
        {{w + "talks/a"}, {deckJpg}},
        // Files of sub-folders keep their sub-folder below the destination folder.
        {{"/s", "/d:Out", "talks/a/"},
         {w + "talks/a/b/deck.ppt to " + w + "Out/b/deck.jpg", w + "talks/a/deck.ppt to " + w + "Out/deck.jpg",
          w + "talks/a/other.ppt to " + w + "Out/other.jpg"}},
        {{"/ef:words8.txt", "in/"}, {w + "in/keep.ppt to " + w + "in/keep.jpg"}},
        // UTF-16 is read byte for byte after its mark: its words match nothing, and they replace "/e:".
        {{"/e:keep", "/ef:words16.txt", "in/"},
         {w + "in/draft.ppt to " + w + "in/draft.jpg", w + "in/keep.ppt to " + w + "in/keep.jpg"}},
    };
    // Each case is a fresh run in the same work folder; the first argument labels a failure.
    for (const auto& c : cases) {
        Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0) << c.arguments[0] << "\n" << outcome.out << outcome.err;
        EXPECT_EQ(conversions(outcome), c.converted) << c.arguments[0];
    }
    EXPECT_TRUE(fs::exists(w + "Out/b/deck/Slide1.jpg"));

    // The name pattern without "/d:" stays beside the source.
    std::string before = todayAs("%m%d%y");
    Outcome named = run({"/dfn:*mmddyy", "talks/deck.ppt"});
    std::string after = todayAs("%m%d%y");
    EXPECT_EQ(named.exitCode, 0) << named.err;
    auto converted = conversions(named);
    ASSERT_EQ(converted.size(), 1u) << named.out;
    EXPECT_TRUE(converted[0] == w + "talks/deck.ppt to " + w + "talks/deck" + before + ".jpg" ||
                converted[0] == w + "talks/deck.ppt to " + w + "talks/deck" + after + ".jpg")
        << converted[0];
}

TEST_F(ExecutableTest, SourceNamesWithParenthesesBracketsSemicolonsAndLineBreaksConvert) {
    const std::string w = work.path();
    work.file("talks/deck 1.pptx", "slides=1\nsize=8x6\n");
    struct Case {
        std::string stem;
        std::string pictures;  // square brackets become parentheses on the way to the office
    };
    for (const Case& c : {Case{"deck (1)", "deck (1)"}, Case{"talk [2]", "talk (2)"}, Case{"a;b", "a;b"},
                          Case{"line\nbreak", "line\nbreak"}}) {
        // work.file returns the full path of the created file, which is then passed as an absolute
        // source.
        std::string deck = work.file("talks/" + c.stem + ".pptx", "slides=1\nsize=8x6\n");
        Outcome outcome = run({deck});
        EXPECT_EQ(outcome.exitCode, 0) << c.stem << "\n" << outcome.out << outcome.err;
        EXPECT_TRUE(fs::exists(w + "talks/" + c.pictures + "/Slide1.jpg")) << c.stem;
    }
    // None of the runs may convert the neighbouring "deck 1.pptx", whose name differs from "deck
    // (1)" only by the parentheses.
    EXPECT_FALSE(fs::exists(w + "talks/deck 1/Slide1.jpg"));
    Outcome parentheses = run({w + "talks/deck (1).pptx"});
    EXPECT_EQ(conversions(parentheses),
              std::vector<std::string>{w + "talks/deck (1).pptx to " + w + "talks/deck (1).jpg"});
}

/// Runs the program with standard error on a pseudo-terminal (standard output on a file) and
/// returns what the terminal received.
std::string runOnTerminal(ExecutableTest& test, const std::vector<std::string>& arguments, Outcome& outcome) {
    // The pseudo-terminal is 60 columns by 20 rows; the width bounds the progress line checked
    // below.
    int terminal = -1;
    winsize size{};
    size.ws_col = 60;
    size.ws_row = 20;
    const std::string program = runtimeBinary("pictavo_fake_office");
    const std::string out = test.home.path() + "pty.out";
    // forkpty makes the terminal the child's standard input, output and error; the child then
    // moves standard output to a file, so only standard error reaches the terminal.
    pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        for (const auto& [name, value] : test.environment) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(test.work.path().c_str()) != 0) _exit(127);
        UniqueFd o(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        dup2(o.get(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    // Read until the program closed its side (EIO on Linux once no process holds it).
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
    // The parent's side is closed only after the loop, once the child's side was closed.
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    // Same rule as finish: -1 when the child ended by a signal.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(out);
    return seen;
}

TEST_F(ExecutableTest, AProgressLineOnlyOnATerminalAndNotWithQuiet) {
    for (const char* name : {"a", "b", "c"}) work.file(std::string("talks/") + name + ".ppt", "slides=2\nsize=8x6\n");
    // "/j:1" gives one office, so the three files are done one after the other in both the piped
    // and the terminal run.
    Outcome piped = run({"/j:1", "talks/"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "") << "no terminal, no line";

    Outcome shown;
    const std::string terminal = runOnTerminal(*this, {"/j:1", "talks/"}, shown);
    EXPECT_EQ(shown.exitCode, 0) << terminal;
    // The count is known before the first file; every file gets its turn; the line is cleared at the end.
    for (const char* name : {"a.ppt  [", "b.ppt  [", "c.ppt  [", "(1/3) ", "(3/3) "})
        EXPECT_NE(terminal.find(name), std::string::npos) << name << "\n" << terminal;
    EXPECT_NE(terminal.find("elapsed"), std::string::npos) << terminal;
    // The last bytes written are a carriage return and the terminal sequence that erases to the
    // end of the line.
    EXPECT_TRUE(terminal.ends_with("\r\x1b[K")) << terminal;
    // Cleared before each log line (which goes to standard output, unchanged) and never wider than the terminal.
    EXPECT_EQ(conversions(shown), conversions(piped));
    // Each stretch from one carriage return to the next holds the clearing sequence beside the
    // text, so 60 columns plus 4 bytes is the bound.
    std::size_t at = 0;
    for (std::size_t next; (next = terminal.find('\r', at + 1)) != std::string::npos; at = next)
        EXPECT_LT(next - at, 60u + 4) << terminal.substr(at, next - at);

    Outcome quiet;
    // With --quiet the terminal receives nothing at all, yet the same files are converted.
    EXPECT_EQ(runOnTerminal(*this, {"--quiet", "/j:1", "talks/"}, quiet), "");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(conversions(quiet), conversions(piped));
}

TEST_F(ExecutableTest, MissingSourceFolderIsAnErrorReportedWithoutWaiting) {
    Outcome missing = run({"/s", "/d:Out", "/prf:0", "/t:9", "nowhere/deck.ppt"});
    EXPECT_EQ(missing.exitCode, 1);
    // The reported folder is the source's parent made absolute, with a final "/"; the same text,
    // CRLF-ended, is all of error.log.
    const std::string error = "Error, \"" + work.path() + "nowhere/\" is not exists!";
    EXPECT_NE(missing.out.find("   " + error + "\n"), std::string::npos) << missing.out;
    EXPECT_EQ(readFile(home.path() + "state/error.log"), error + "\r\n");
    // A format switch without any source is exit code 1.
    Outcome none = run({"/f:19"});
    EXPECT_EQ(none.exitCode, 1);
    // "/?" succeeds, and its text goes to standard error, not standard output.
    Outcome help = run({"/?"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.err.find("help.htm#Faq"), std::string::npos) << help.err;
}

/// Today's day log name, as the program computes it.
std::string dayLogName() {
    // Local day of month, two digits: on the 7th the name is "07.log".
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[16];
    std::snprintf(name, sizeof name, "%02d.log", local.tm_mday);
    return name;
}

TEST_F(ExecutableTest, CtrlCEndsARunAfterTheFileUnderWayWithItsLinesSaved) {
    for (const char* name : {"a", "b", "c"})
        work.file(std::string("talks/") + name + ".ppt", "slides=2\nsize=8x6\ndialog=Update links?\n");
    std::string trace = home.path() + "trace.txt";
    // The fake office writes its steps to this file; the test polls it to know when a document is
    // being opened.
    environment.push_back({"PICTAVO_TEST_TRACE", trace});
    environment.push_back({"PICTAVO_TEST_OPEN_MS", "300"});
    // One office: the run ends after exactly the one file under way.
    pid_t pid = start(runtimeBinary("pictavo_fake_office"), {"/j:1", "talks/"}, "run");
    // Interrupt once the first document is being opened.
    for (int i = 0; i < 3000 && (!fs::exists(trace) || readFile(trace).find("open") == std::string::npos); ++i)
        usleep(10000);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    Outcome outcome = finish(pid, "run");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.out << outcome.err;
    const auto converted = conversions(outcome);
    ASSERT_EQ(converted.size(), 1u) << outcome.out;
    const std::string source = converted[0].substr(0, converted[0].find(" to "));
    // The file under way is whole; no other file was started.
    EXPECT_TRUE(fs::exists(source.substr(0, source.size() - 4) + "/Slide2.jpg")) << source;
    int exportFolders = 0;
    // Each started file has a picture folder below talks, so the count of folders is the count of
    // files begun.
    for (const auto& entry : fs::directory_iterator(work.path() + "talks")) exportFolders += entry.is_directory();
    EXPECT_EQ(exportFolders, 1);
    const std::string day = readFile(home.path() + "state/" + dayLogName());
    EXPECT_NE(day.find("successfully convert " + source), std::string::npos) << day;
    EXPECT_NE(readFile(home.path() + "state/error.log").find("interrupted"), std::string::npos);
}

TEST_F(ExecutableTest, CtrlCWithTwoOfficesLetsTheFilesUnderWayFinishWholeAndStartsNoOther) {
    for (const char* name : {"a", "b", "c", "d"})
        work.file(std::string("talks/") + name + ".ppt", "slides=2\nsize=8x6\ndialog=Update links?\n");
    std::string trace = home.path() + "trace.txt";
    environment.push_back({"PICTAVO_TEST_TRACE", trace});
    environment.push_back({"PICTAVO_TEST_OPEN_MS", "300"});
    pid_t pid = start(runtimeBinary("pictavo_fake_office"), {"/j:2", "talks/"}, "run");
    for (int i = 0; i < 3000 && (!fs::exists(trace) || readFile(trace).find("open") == std::string::npos); ++i)
        usleep(10000);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    Outcome outcome = finish(pid, "run");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.out << outcome.err;
    const auto converted = conversions(outcome);
    // With two offices, one or two files can be under way when the signal comes, and each of them
    // must finish.
    ASSERT_GE(converted.size(), 1u) << outcome.out;
    EXPECT_LE(converted.size(), 2u) << outcome.out;
    for (const auto& line : converted) {
        const std::string source = line.substr(0, line.find(" to "));
        EXPECT_TRUE(fs::exists(source.substr(0, source.size() - 4) + "/Slide2.jpg")) << source;
    }
    int exportFolders = 0;
    for (const auto& entry : fs::directory_iterator(work.path() + "talks")) exportFolders += entry.is_directory();
    EXPECT_EQ(exportFolders, static_cast<int>(converted.size())) << "a file was started after the interruption";
}

TEST_F(ExecutableTest, RunsStartedTogetherFinishOneAfterTheOther) {
    work.file("a/deck.ppt", "dialog=Update links?\n");
    work.file("b/deck.ppt", "dialog=Update links?\n");
    std::string trace = home.path() + "trace.txt";
    environment.push_back({"PICTAVO_TEST_TRACE", trace});
    environment.push_back({"PICTAVO_TEST_OPEN_MS", "300"});
    pid_t first = start(runtimeBinary("pictavo_fake_office"), {"a/deck.ppt"}, "first");
    pid_t second = start(runtimeBinary("pictavo_fake_office"), {"b/deck.ppt"}, "second");
    EXPECT_EQ(finish(first, "first").exitCode, 0);
    EXPECT_EQ(finish(second, "second").exitCode, 0);
    const std::vector<std::string> lines = splitLines(readFile(trace));
    // Two runs of one file each write one "open" and one "done" line apiece.
    ASSERT_EQ(lines.size(), 4u) << readFile(trace);
    // Each run's opening ends before the other's begins.
    EXPECT_EQ(lines[0].substr(5), lines[1].substr(5));
    EXPECT_EQ(lines[2].substr(5), lines[3].substr(5));
    EXPECT_TRUE(lines[0].starts_with("open ") && lines[1].starts_with("done "));
    EXPECT_TRUE(lines[2].starts_with("open ") && lines[3].starts_with("done "));
}

TEST_F(ExecutableTest, TheDesktopWindowEndsOnSigtermSavingItsFiles) {
    // A display is named, and Qt draws offscreen, so no display server is needed.
    environment.push_back({"DISPLAY", ":99"});
    environment.push_back({"QT_QPA_PLATFORM", "offscreen"});
    pid_t pid = start(runtimeBinary("pictavo"), {}, "desktop");
    const std::string settings = home.path() + "state/set.ini";
    // waited counts milliseconds in steps of 20, giving up after 30 seconds.
    for (int waited = 0; !fs::exists(settings) && waited < 30000; waited += 20) usleep(20000);
    ASSERT_TRUE(fs::exists(settings)) << readFile(home.path() + "desktop.err");
    // The file is removed while the window runs, so finding it afterwards shows the window wrote
    // it on SIGTERM.
    fs::remove(home.path() + "state/watcher.ini");
    kill(pid, SIGTERM);
    Outcome outcome = finish(pid, "desktop");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // An empty watch list is written as the count line alone.
    EXPECT_EQ(readFile(home.path() + "state/watcher.ini"), "record count2=0\r\n");
    EXPECT_NE(readFile(settings).find("Jpeg Compression Quality=100"), std::string::npos);
}

TEST_F(ExecutableTest, TheDesktopWindowStillWaitingForItsTurnEndsOnSigterm) {
    environment.push_back({"DISPLAY", ":99"});
    environment.push_back({"QT_QPA_PLATFORM", "offscreen"});
    // Another program of the user holds the folder-watch lock for itself.
    const std::string locks = home.path() + "state/locks/";
    fs::create_directories(locks);
    UniqueFd held(open((locks + "Pictavo-FolderWatch.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(held);
    // The test holds the folder-watch lock exclusively, so the started program can never get its
    // turn.
    ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
    pid_t pid = start(runtimeBinary("pictavo"), {}, "desktop");
    // Waiting: the lock file is open in the program (not only in the child before its exec).
    auto waiting = [&] {
        std::error_code error;
        const std::string proc = "/proc/" + std::to_string(pid);
        // Until execv the child is still a copy of the test; only the program's own executable
        // counts as waiting.
        if (fs::read_symlink(proc + "/exe", error) != fs::path(runtimeBinary("pictavo"))) return false;
        for (const auto& fd : fs::directory_iterator(proc + "/fd", error))
            if (fs::read_symlink(fd.path(), error).filename() == "Pictavo-FolderWatch.lock") return true;
        return false;
    };
    for (int waited = 0; !waiting() && waited < 20000; waited += 20) usleep(20000);
    ASSERT_TRUE(waiting()) << readFile(home.path() + "desktop.err");
    kill(pid, SIGTERM);
    // The program must end with 0 within 20 seconds although it still waits for the lock.
    EXPECT_EQ(test::waitExit(pid, std::chrono::seconds(20)), 0) << readFile(home.path() + "desktop.err");
    // The settings file is written only by a window that got its turn; its absence shows the wait
    // never ended.
    EXPECT_FALSE(fs::exists(home.path() + "state/set.ini")) << "it started although it never had its turn";
}

TEST_F(ExecutableTest, ACommandLineRunWithMinConvertsWithoutTouchingTheDisplay) {
    // A display nobody serves: a tray icon or a window would need it and end the run.
    environment.push_back({"DISPLAY", ":65000"});
    // The xcb platform would try to connect to display 65000, where nothing answers.
    environment.push_back({"QT_QPA_PLATFORM", "xcb"});
    work.file("talks/deck.ppt", "slides=1\nsize=8x6\n");
    Outcome outcome = run({"/min", "talks/deck.ppt"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(fs::exists(work.path() + "talks/deck/Slide1.jpg"));
    // A run that touched the display would report it on standard error; the text must not appear.
    EXPECT_EQ(outcome.err.find("display"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace pictavo::app
