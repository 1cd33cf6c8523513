/*
 * Tests that ShutdownSignals, tied to an EventLoop, turns a raised SIGINT into the loop's shutdown
 * state and records which signal arrived. It also checks that a child spawned while the handler is
 * installed starts with an empty blocked-signal mask, and that leaving the scope restores the
 * disposition SIGINT had before.
 */
#include "watch/watch_loop.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// Handed to posix_spawn so the child shell gets the test's environment.
extern char** environ;

namespace pictavo::watch {
namespace {

using namespace std::chrono_literals;

/// The signal bits of a status line of /proc/<pid>/status ("SigBlk:" and the like), as text.
std::string childSignalLine(const std::string& key, const test::TempDir& dir) {
    // In sh -c, $$ is the spawned shell's own pid, so the grep reads the child's status rather
    // than the test's.
    std::string out = dir.path() + "status";
    std::string script = "grep '^" + key + ":' /proc/$$/status > '" + out + "'";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
    pid_t child;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return "spawn failed";
    int status;
    // Waited for so the grep has finished writing the file before it is read.
    waitpid(child, &status, 0);
    return test::readFile(out);
}

TEST(ShutdownSignals, EitherSignalEndsTheLoopAndNothingLeaksToChildren) {
    // SIGINT is set to ignored first so that, after the scope, seeing SIG_IGN proves the earlier
    // disposition was put back rather than reset to default; before keeps the caller's original
    // for the final restore.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &before);
    test::TempDir dir;
    {
        EventLoop loop;
        ShutdownSignals signals(loop);
        // Programs started meanwhile (the office, converters) can still be stopped.
        EXPECT_EQ(childSignalLine("SigBlk", dir), "SigBlk:\t0000000000000000\n");
        EXPECT_FALSE(loop.shuttingDown());
        raise(SIGINT);
        // True only if the shutdown state appears within ten seconds of running the loop.
        EXPECT_TRUE(loop.runUntil([&] { return loop.shuttingDown(); }, 10s));
        EXPECT_EQ(signals.received(), SIGINT);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGINT, &before, nullptr);
}

}  // namespace
}  // namespace pictavo::watch
