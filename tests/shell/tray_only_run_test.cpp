/*
 * Runs runTrayOnlyProgram in a forked child against the fixture's fake parts and checks it from
 * outside. It must convert decks dropped into a watched folder and end with exit code 0 on
 * SIGTERM, even while still waiting for the folder-watch lock. On SIGHUP it must read watcher.ini
 * again, and when it ends it must leave that file as it found it. The locks, the autostart entry
 * and all state files live in the fixture's temporary state folder. Every wait is a polling loop
 * with a 20 s limit.
 */
#include "shell/tray_only_run.h"

#include "engine/conversion_request.h"
#include "common/unique_fd.h"
#include "support/child_process.h"
#include "support/jobs_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pictavo::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct TrayOnlyRun : test::JobsFixture {
    /// Drops decks into folder until one of them is converted into out.
    bool dropUntilConverted(const std::string& folder, const std::string& prefix) {
        // The watch may start after the first drops. So a new name is dropped about every 200 ms
        // (20 checks of 10 ms), and each check looks in out for every name dropped so far.
        auto deadline = std::chrono::steady_clock::now() + 20s;
        for (int n = 0; std::chrono::steady_clock::now() < deadline; ++n) {
            test::writeFile(folder + prefix + std::to_string(n) + ".ppt", "slides");
            for (int wait = 0; wait < 20; ++wait) {
                std::this_thread::sleep_for(10ms);
                for (int k = 0; k <= n; ++k)
                    if (fs::exists(out.path() + prefix + std::to_string(k) + ".bmp")) return true;
            }
        }
        return false;
    }
    std::string row(const std::string& folder) const {
        // Builds one watch-list record in the CRLF lines of watcher.ini: the number 1, the watched
        // folder, the output folder, the masks, No, and the display text of the format at index 1.
        return "1\r\n" + folder + "\r\n" + out.path() + "\r\n*.ppt;*.pptx;*.pps\r\nNo\r\n" + formats.at(1).displayText + "\r\n";
    }

    test::TempDir in, out;
    RunParts parts{.converter = engine,
                   .finder = finder,
                   .prompt = prompt,
                   .pump = pump,
                   .clock = clock,
                   .openHelp = [] {},
                   .stateFolder = state.path(),
                   .commandLineLock = state.path() + "cl.lock",
                   .folderWatchLock = state.path() + "fw.lock",
                   .autostartEntry = state.path() + "autostart/pictavo.desktop",
                   .executable = "/usr/bin/pictavo"};
};

TEST_F(TrayOnlyRun, ConvertsWhatArrivesAndEndsCleanlyOnSigterm) {
    const std::string ini = "record count2=1\r\n1\r\n" + in.path() + "\r\n" + out.path() +
                            "\r\n*.ppt;*.pptx;*.pps\r\nNo\r\n" + formats.at(1).displayText + "\r\n";
    test::writeFile(state.path() + "watcher.ini", ini);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EventLoop loop;
        // _exit hands the program's result to the parent as the exit code without running the exit
        // handlers and static destructors inherited from the test process.
        _exit(runTrayOnlyProgram(parts, loop));
    }
    // The watch starts some time after the program does: drop decks until one is converted.
    bool converted = false;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int n = 0; !converted && std::chrono::steady_clock::now() < deadline; ++n) {
        test::writeFile(in.path() + "deck" + std::to_string(n) + ".ppt", "slides");
        for (int wait = 0; wait < 20 && !converted; ++wait) {
            std::this_thread::sleep_for(10ms);
            for (int k = 0; k <= n && !converted; ++k) converted = fs::exists(out.path() + "deck" + std::to_string(k) + ".bmp");
        }
    }
    ASSERT_TRUE(converted);
    ASSERT_EQ(kill(child, SIGTERM), 0);
    EXPECT_EQ(test::waitExit(child, 20s), 0);
    // Ending must not rewrite the watch list, so the file is compared byte for byte.
    EXPECT_EQ(test::readFile(state.path() + "watcher.ini"), ini);
    EXPECT_NE(test::readFile(state.path() + "13.log").find("successfully convert " + in.path() + "deck"), std::string::npos);
}

TEST_F(TrayOnlyRun, SigtermEndsARunStillWaitingForTheFolderWatchLock) {
    // Another program holds the lock against every run until they end.
    UniqueFd holder(::open(parts.folderWatchLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(flock(holder.get(), LOCK_EX), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child drops its inherited descriptor. It then reaches the lock only through its own
        // open, and the parent's exclusive lock keeps that open waiting.
        holder.reset();
        EventLoop loop;
        _exit(runTrayOnlyProgram(parts, loop));
    }
    // Signalled once it catches SIGTERM, so that the signal meets the wait, not the start.
    auto catchesSigterm = [&] {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        return 0ull;
    };
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!catchesSigterm() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(kill(child, SIGTERM), 0);
    EXPECT_EQ(test::waitExit(child, 20s), 0);
}

TEST_F(TrayOnlyRun, HangupReadsTheHandEditedWatchListAgainAndShutdownKeepsIt) {
    test::TempDir in2;
    test::writeFile(state.path() + "watcher.ini", "record count2=1\r\n" + row(in.path()));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EventLoop loop;
        _exit(runTrayOnlyProgram(parts, loop));
    }
    ASSERT_TRUE(dropUntilConverted(in.path(), "first"));

    // As the README tells service users: edit the file, then "systemctl reload".
    const std::string edited = "record count2=2\r\n" + row(in.path()) + row(in2.path());
    test::writeFile(state.path() + "watcher.ini", edited);
    ASSERT_EQ(kill(child, SIGHUP), 0);
    // Only the reread list contains in2, so a conversion there proves that the hangup took effect.
    EXPECT_TRUE(dropUntilConverted(in2.path(), "second"));
    ASSERT_EQ(kill(child, SIGTERM), 0);
    EXPECT_EQ(test::waitExit(child, 20s), 0);
    EXPECT_EQ(test::readFile(state.path() + "watcher.ini"), edited);
}

}  // namespace
}  // namespace pictavo::shell
