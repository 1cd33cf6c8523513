// The user unit's warm office: started here from the unit's own command line, as systemd starts it,
// then used, passed over while busy, and ended by the unit's stop command. A real office.

#include "common/text_file.h"
#include "common/unique_fd.h"
#include "office/impress_server.h"
#include "office/pipe_socket.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pictavo::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test::readFile;
using test::TempDir;

// Returns the text after "key=" on the first template line that starts with it, or an empty string
// when no line does.
std::string unitValue(const std::string& key) {
    for (const std::string& line : splitLines(readTextFile(PICTAVO_SOURCE_DIR "/resources/pictavo-office.service.in")))
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

/// A unit's command line in words, with its specifiers and install-time values filled in.
std::vector<std::string> unitCommand(std::string line, const std::vector<std::pair<std::string, std::string>>& values) {
    // Each search resumes after the inserted text, so a value that contains its own pattern is not
    // expanded again.
    for (const auto& [from, to] : values)
        for (auto at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
            line.replace(at, from.size(), to);
    // Splits on spaces outside double quotes and drops the quotes. The any flag lets "" make an
    // empty word, while runs of spaces make none: a "b c" "" gives {a, b c, empty}.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// Reads the template as shipped: the @…@ install values and the %U and %C specifiers are still
// plain text here.
TEST(OfficeUnit, StartsTheInstalledOfficeOnTheUsersPipeWithAProfileOfItsOwnAndStopsThroughTheProgram) {
    const auto start = unitCommand(unitValue("ExecStart"), {});
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0], "@PICTAVO_OFFICE_PROGRAM@");
    EXPECT_THAT(start, ::testing::Contains("--headless"));
    EXPECT_THAT(start, ::testing::Contains("--accept=pipe,name=pictavo-%U;urp;StarOffice.ComponentContext"));
    // Never the user's own profile (~/.config/libreoffice), nor one of the numbered ones runs take.
    EXPECT_THAT(start, ::testing::Contains("-env:UserInstallation=file://%C/pictavo/warm-office"));
    EXPECT_EQ(unitValue("ExecStop"), "@PICTAVO_INSTALLED_PROGRAM@ --office-stop");
    EXPECT_EQ(unitValue("Restart"), "on-failure");
}

/// One warm office for the suite, started from the unit's ExecStart; and runs of the program.
class WarmOffice : public ::testing::Test {
protected:
    // The suite shares home_ and office_ across tests.
    static void SetUpTestSuite() {
        home_ = new TempDir;
        // The static inside tag() is set here in the parent with the parent's pid. If a child
        // evaluated it first, it would take the child's own pid.
        tag();  // named before any child is made
    }
    static void TearDownTestSuite() {
        // The negative pid signals the process group made by setpgid in the child, so everything
        // the office started dies too. The socket and claim files left by the pipe are then
        // removed.
        if (office_ > 0) {
            ::kill(-office_, SIGKILL);
            ::waitpid(office_, nullptr, 0);
        }
        ::unlink(office::pipeSocketPath(pipe()).c_str());
        ::unlink(office::pipeClaimPath(pipe()).c_str());
        delete home_;
    }
    static std::string pipe() { return "pictavo-" + tag(); }
    /// Stands for the user id in the unit's pipe, so that no other run's office is met.
    static std::string tag() {
        // The user id plus the test process's pid keeps two concurrent runs of the suite on
        // different pipes.
        static const std::string ofThisTest = std::to_string(::getuid()) + "-warm-test-" + std::to_string(::getpid());
        return ofThisTest;
    }

    /// Starts the unit's office unless it answers already; true once it answers.
    static bool ensureOffice() {
        // waitpid with WNOHANG returns 0 only while the child is still running; such an office is
        // only waited for. An exited office, or none yet, is started again.
        if (office_ > 0 && ::waitpid(office_, nullptr, WNOHANG) == 0) return waitForOffice();
        // ExecStart filled in as install and systemd would do it: soffice from the build's office
        // folder, %C as a cache folder in home_, and %U as the tag.
        const auto argv = unitCommand(unitValue("ExecStart"), {{"@PICTAVO_OFFICE_PROGRAM@", PICTAVO_LO_PROGRAM_DIR "/soffice"},
                                                               {"%C", home_->path() + "cache"},
                                                               {"%U", tag()}});
        office_ = ::fork();
        if (office_ == 0) {
            ::setpgid(0, 0);
            // Opened for appending, so an office restarted by a later test keeps the earlier
            // output in the same log.
            const int log = ::open((home_->path() + "office.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            _exit(127);
        }
        return waitForOffice();
    }
    static bool waitForOffice() {
        // Up to 120 checks 500 ms apart, about a minute, for the pipe socket to report Usable.
        for (int waited = 0; waited < 120; ++waited) {
            if (office::checkPipeSocket(pipe()).state == office::PipeSocketCheck::State::Usable) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }

    struct Outcome {
        int exitCode = -1;
        std::string out;
    };
    /// The program with this suite's pipe and a folder for the profiles of offices of its own.
    Outcome run(const std::vector<std::string>& arguments) {
        const std::string out = home_->path() + "run.out";
        const pid_t child = ::fork();
        if (child == 0) {
            for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                     {"PICTAVO_HOME", work.path() + "state"},
                     {"XDG_CONFIG_HOME", work.path() + "config"},
                     {"XDG_CACHE_HOME", work.path() + "cache"},
                     {"PICTAVO_OFFICE_PIPE", pipe()},
                     {"PICTAVO_OFFICE_PROFILE", ownProfiles()}})
                ::setenv(name.c_str(), value.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            const std::string program = test::runtimeBinary("pictavo");
            std::vector<char*> args{const_cast<char*>(program.c_str())};
            for (const auto& a : arguments) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(program.c_str(), args.data());
            _exit(127);
        }
        Outcome outcome;
        outcome.exitCode = test::waitExit(child, std::chrono::minutes(2));
        outcome.out = readFile(out);
        return outcome;
    }
    std::string ownProfiles() const { return work.path() + "own-offices"; }
    /// A one-slide deck converted to JPG; true when its picture is there.
    bool converts(const std::string& name) {
        // copy_file throws if the target already exists, so each name can be converted once per
        // test.
        fs::copy_file(test::fixturesDir() + "poi-table-test.pptx", work.path() + name + ".pptx");
        const Outcome o = run({"/f:17", work.path() + name + ".pptx"});
        EXPECT_EQ(o.exitCode, 0) << o.out;
        return fs::is_regular_file(work.path() + name + "/Slide1.jpg");
    }
    // A log under own-offices/1 is taken as the sign that the run started an office itself instead
    // of using the warm one.
    bool startedAnOfficeOfItsOwn() const { return fs::exists(ownProfiles() + "/1/office.log"); }

    TempDir work;
    static TempDir* home_;
    static pid_t office_;
};
TempDir* WarmOffice::home_ = nullptr;
// -1 means no office has been started, or the last one has been reaped.
pid_t WarmOffice::office_ = -1;

// The warm office does the conversion, the status reports it free, and the office is still running
// afterwards.
TEST_F(WarmOffice, ARunUsesItWithoutStartingAnOfficeAndLeavesItRunning) {
    PICTAVO_REQUIRE_FIXTURES();
    ASSERT_TRUE(ensureOffice()) << readFile(home_->path() + "office.log");
    EXPECT_TRUE(converts("deck"));
    EXPECT_FALSE(startedAnOfficeOfItsOwn());
    const Outcome status = run({"--office-status"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_THAT(status.out, HasSubstr("A warm office answers on pipe " + pipe() + ": LibreOffice "));
    EXPECT_THAT(status.out, HasSubstr(", free"));
    EXPECT_EQ(::waitpid(office_, nullptr, WNOHANG), 0) << "the warm office was quit";
}

TEST_F(WarmOffice, ABusyOneIsPassedOverForAnOfficeOfTheRunsOwn) {
    PICTAVO_REQUIRE_FIXTURES();
    ASSERT_TRUE(ensureOffice()) << readFile(home_->path() + "office.log");
    // Held here as a run holds it while it converts.
    std::string refusal;
    // The claim is held for as long as busy holds its descriptor. refusal receives the reason when
    // the claim fails.
    UniqueFd busy = office::claimPipe(pipe(), refusal);
    ASSERT_TRUE(busy) << refusal;
    EXPECT_THAT(run({"--office-status"}).out, HasSubstr(", in use by a run"));
    EXPECT_TRUE(converts("deck"));
    EXPECT_TRUE(startedAnOfficeOfItsOwn()) << "the busy office was handed a second run's document";
    // Releasing the claim must not end the warm office.
    busy.reset();
    EXPECT_EQ(::waitpid(office_, nullptr, WNOHANG), 0);
}

TEST_F(WarmOffice, RunsTakeTurnsDocumentByDocument) {
    PICTAVO_REQUIRE_FIXTURES();
    ASSERT_TRUE(ensureOffice()) << readFile(home_->path() + "office.log");
    // soffice is set to /bin/false so that any attempt to start an office fails instead of quietly
    // starting one.
    office::OfficeSettings settings = office::officeSettingsFromEnvironment();
    settings.userPipe = pipe();
    settings.soffice = "/bin/false";  // this run must not start one
    office::ImpressServer server(settings);
    automation::ObjectPtr app = server.attach();
    std::string refusal;
    // The returned UniqueFd is a temporary, so this claim is released at the end of the statement.
    EXPECT_TRUE(office::claimPipe(pipe(), refusal)) << "attached without a document open, it is free";
    auto deck = app->get("Presentations")
                    .toObject()
                    ->call("Open", {}, {{"FileName", test::fixturesDir() + "poi-table-test.pptx"}, {"ReadOnly", true}})
                    .toObject();
    // While our deck is open the claim is refused, and refusal stays empty.
    EXPECT_FALSE(office::claimPipe(pipe(), refusal)) << "another run could open a document beside ours";
    EXPECT_EQ(refusal, "");
    deck->call("Close");
    EXPECT_TRUE(office::claimPipe(pipe(), refusal)) << "closed, the document still holds the office";
}

TEST_F(WarmOffice, TheUnitsStopEndsItCleanlyAndARunThenStartsItsOwn) {
    PICTAVO_REQUIRE_FIXTURES();
    ASSERT_TRUE(ensureOffice()) << readFile(home_->path() + "office.log");
    const Outcome stop = run({"--office-stop"});
    EXPECT_EQ(stop.exitCode, 0) << stop.out;
    EXPECT_THAT(stop.out, HasSubstr("has ended"));
    // systemd sees the unit's main process end by itself with status 0: a clean stop, no restart.
    EXPECT_EQ(test::waitExit(office_, std::chrono::seconds(30)), 0) << readFile(home_->path() + "office.log");
    // Already reaped, so TearDownTestSuite and ensureOffice must not wait on or signal this pid
    // again.
    office_ = -1;

    const Outcome status = run({"--office-status"});
    // With no office answering, the status exits 1. A stop with nothing to stop still exits 0.
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_THAT(status.out, HasSubstr("No warm office answers on pipe " + pipe()));
    EXPECT_EQ(run({"--office-stop"}).exitCode, 0) << "nothing to stop is no failure";
    EXPECT_TRUE(converts("deck"));
    EXPECT_TRUE(startedAnOfficeOfItsOwn());
}

}  // namespace
}  // namespace pictavo::app
