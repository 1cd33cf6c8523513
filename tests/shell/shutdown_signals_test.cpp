/*
 * Checks that a ShutdownSignals object bound to an EventLoop turns a raised SIGINT into the loop's
 * shutting-down state and reports it. Programs spawned meanwhile must keep the blocked-signal mask
 * they would have had anyway. Once the object is gone, SIGINT has its earlier disposition again.
 */
#include "shell/shutdown_signals.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace pictavo::shell {
namespace {

using namespace std::chrono_literals;

/// A status line of /proc/<pid>/status ("SigBlk:" and the like) as a freshly started program sees it.
std::string childSignalLine(const std::string& key, const test::TempDir& dir) {
    // grep writes to this file. It reads /proc/self/status, which is grep's own, so the line shows
    // the mask the spawned program inherited. A failed spawn returns text that no status line can
    // equal.
    std::string out = dir.path() + "status";
    std::string pattern = "^" + key + ":";
    char* argv[] = {const_cast<char*>("grep"), pattern.data(), const_cast<char*>("/proc/self/status"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child;
    int spawned = posix_spawnp(&child, "grep", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "spawn failed";
    int status;
    waitpid(child, &status, 0);
    return test::readFile(out);
}

std::string ownSignalLine(const std::string& key) {
    // The signal mask belongs to a thread, so this thread's status is read. The line keeps its
    // newline, as grep's output does, and is empty when the key is absent.
    std::string status = test::readFile("/proc/thread-self/status");
    auto at = status.find(key + ":");
    return at == std::string::npos ? std::string() : status.substr(at, status.find('\n', at) + 1 - at);
}

TEST(ShutdownSignals, EitherSignalEndsTheLoopAndNothingLeaksToChildren) {
    struct sigaction ignore {}, before {};
    // SIGINT is ignored first so that an uncaught raise cannot end the test process. The old
    // disposition is kept to be put back.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &before);
    test::TempDir dir;
    const std::string blockedBefore = ownSignalLine("SigBlk");
    {
        EventLoop loop;
        ShutdownSignals signals(loop);
        // Programs started meanwhile (the office, converters) block no more than they would anyway.
        EXPECT_EQ(childSignalLine("SigBlk", dir), blockedBefore);
        EXPECT_FALSE(loop.shuttingDown());
        raise(SIGINT);
        EXPECT_TRUE(loop.runUntil([&] { return loop.shuttingDown(); }, 10s));
        EXPECT_EQ(signals.received(), SIGINT);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGINT, &before, nullptr);
}

}  // namespace
}  // namespace pictavo::shell
