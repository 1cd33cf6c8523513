// "/min" without a display through the real executable (with the fake presentation program):
// decks dropped into a watched folder are converted, and SIGTERM ends the run cleanly.

#include "common/unique_fd.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pictavo::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::readFile;
using test::runtimeBinary;
using test::waitExit;
using test::TempDir;

// Relies on the fake presentation program at runtimeBinary("pictavo_fake_office"), run here with
// "/min". No display is set, so the run can only watch the folder named in the ini record.
TEST(TrayOnlyExecutable, ConvertsDroppedDecksUntilSigterm) {
    TempDir home, in, out;
    const std::string state = home.folder("state");
    // The watcher record names the input folder, the output folder, the ppt/pptx/pps patterns and
    // the BMP output format, with CRLF line ends. The same string is compared with the file after
    // the run.
    const std::string ini = "record count2=1\r\n1\r\n" + in.path() + "\r\n" + out.path() +
                            "\r\n*.ppt;*.pptx;*.pps\r\nNo\r\n19=BMP Files(*.bmp)\r\n";
    test::writeFile(state + "watcher.ini", ini);

    const std::string program = runtimeBinary("pictavo_fake_office");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // State, runtime and config all point into the temp folders, and both display variables
        // are removed so the run has no display.
        setenv("PICTAVO_HOME", state.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        UniqueFd o(open((home.path() + "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        UniqueFd e(open((home.path() + "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        // dup2 gives descriptors 1 and 2 without the close-on-exec flag, so they survive execl.
        // The O_CLOEXEC originals close at exec.
        dup2(o.get(), 1);
        dup2(e.get(), 2);
        execl(program.c_str(), program.c_str(), "/min", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the parent's atexit handlers and stream
        // flushes.
        _exit(127);
    }

    // The watch starts a moment after the program does: drop decks until one is converted.
    std::string converted;
    // A deck written before the watch starts may never be noticed, so each round drops a new deck.
    // It then polls up to 30 × 10 ms = 300 ms for any earlier deck's Slide2.BMP, until a 30 s
    // deadline.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    for (int n = 0; converted.empty() && std::chrono::steady_clock::now() < deadline; ++n) {
        test::writeFile(in.path() + "deck" + std::to_string(n) + ".ppt", "slides=2\nsize=8x6\n");
        for (int wait = 0; wait < 30 && converted.empty(); ++wait) {
            std::this_thread::sleep_for(10ms);
            for (int k = 0; k <= n; ++k)
                if (fs::exists(out.path() + "deck" + std::to_string(k) + "/Slide2.BMP"))
                    converted = in.path() + "deck" + std::to_string(k) + ".ppt";
        }
    }
    ASSERT_FALSE(converted.empty()) << readFile(home.path() + "err.txt");
    // SIGTERM must end the run with exit 0. The ini must come back byte-identical, so the run must
    // not rewrite its watch settings.
    ASSERT_EQ(kill(child, SIGTERM), 0);
    EXPECT_EQ(waitExit(child, 30s), 0) << readFile(home.path() + "err.txt");
    EXPECT_EQ(readFile(state + "watcher.ini"), ini);
    EXPECT_NE(readFile(home.path() + "out.txt").find("successfully convert " + converted), std::string::npos)
        << readFile(home.path() + "out.txt");
}

}  // namespace
}  // namespace pictavo::app
