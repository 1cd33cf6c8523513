#pragma once

// Every child process starts here: posix_spawn with the descriptors, process group and signals
// the caller asks for, both output streams into a file or one pipe we read, a time limit that
// kills the child, and reaping, so that no child stays behind as a zombie.

#include "common/unique_fd.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace pictavo {

/// How a child starts. Left as they are, it reads /dev/null, writes where we write, keeps the
/// descriptors we did not mark close-on-exec and runs in our process group.
struct SpawnOptions {
    /// Standard input instead of /dev/null.
    int input = -1;
    /// Standard output and standard error both go to this file, created with mode 0600.
    std::string outputFile{};
    /// The file is added to rather than replaced.
    bool appendOutput = false;
    /// Standard output and standard error both go into one pipe that readOutput() drains, so
    /// that they interleave as they were written.
    bool captureOutput = false;
    /// A descriptor the child gets as its descriptor 3.
    int passOn = -1;
    /// Every other descriptor above the standard ones (and passOn) is closed in the child, marked
    /// close-on-exec or not, so that nothing of ours lives as long as the child.
    bool closeOthers = false;
    /// The child's process group: 0 starts one led by the child; unset keeps ours.
    std::optional<pid_t> processGroup{};
    /// SIGPIPE, SIGINT and SIGTERM at their default action and no signal blocked, whatever we
    /// set for ourselves.
    bool defaultSignals = false;
};

/// A child that could not be started; code() says why.
class SpawnError : public std::system_error {
public:
    using std::system_error::system_error;
};

/// One child process we started.
class Subprocess {
public:
    /// Starts argv[0] (looked up in PATH when it has no "/") with argv, in our environment and
    /// current folder. Raises SpawnError when it cannot be started, std::system_error when a
    /// pipe cannot be made.
    static Subprocess spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

    Subprocess(Subprocess&& other) noexcept;
    Subprocess& operator=(Subprocess&& other) noexcept;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    /// A child that still runs is left to run and reaped in the background.
    ~Subprocess();

    pid_t pid() const { return pid_; }
    /// Reaps the child when it has ended; true once it has.
    bool hasEnded();
    /// Waits until the child has ended and reaps it.
    void wait();
    /// Waits up to limit for the child to end, else kills it; reaps it either way. False when it
    /// had to be killed.
    bool waitOrKill(std::chrono::milliseconds limit);
    /// SIGKILL to the child, to its whole group when it leads one; nothing once it is reaped.
    void kill();
    /// How an ended child ended: "exit status 1", "signal 9".
    const std::string& endText() const { return endText_; }
    /// The exit status of a child that ended by exiting, else -1.
    int exitCode() const { return exitCode_; }

    /// Appends the captured output there is now, first waiting up to wait for some to arrive.
    /// False once the pipe has closed (or nothing is captured).
    bool readOutput(std::string& out, std::chrono::milliseconds wait = {});

private:
    Subprocess(pid_t pid, bool leadsGroup, UniqueFd output);
    bool reap(int options);

    pid_t pid_ = -1;
    bool leadsGroup_ = false;
    bool ended_ = false;
    std::string endText_;
    int exitCode_ = -1;
    UniqueFd output_;
};

}  // namespace pictavo
