// Child processes through the one helper that starts them, against real programs and /proc.

#include "common/subprocess.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

/// The fields of /proc/<pid>/stat after the command name (state, ppid, pgrp, ...); empty once
/// the process is gone.
std::vector<std::string> statFields(pid_t pid) {
    // The command name sits in parentheses and may itself hold spaces or ')', so fields are taken
    // only after the last ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A missing /proc entry means the process is gone, which gives an empty list.
    if (!std::getline(stat, line)) return {};
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

/// Waits, boundedly, until the process is gone or a zombie nobody of ours can reap.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        const auto fields = statFields(pid);
        // Field 0 is the state letter; a zombie counts as ended, since it is no child of this
        // process to reap.
        if (fields.empty() || fields[0] == "Z") return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::string allOutput(Subprocess& child) {
    std::string out;
    // Keeps calling readOutput, each call waiting up to 100 ms, until it reports no more output.
    while (child.readOutput(out, 100ms)) {
    }
    return out;
}

TEST(Subprocess, CapturesBothStreamsInTheOrderTheyWereWrittenAndSaysHowItEnded) {
    // The expected text puts the stderr line between the two stdout lines, in the order the script
    // wrote them.
    Subprocess child = Subprocess::spawn({"sh", "-c", "echo one; echo two >&2; echo three; exit 3"}, {.captureOutput = true});
    EXPECT_EQ(allOutput(child), "one\ntwo\nthree\n");
    child.wait();
    EXPECT_EQ(child.exitCode(), 3);
    EXPECT_EQ(child.endText(), "exit status 3");
}

TEST(Subprocess, ATimeLimitKillsTheWholeGroupTheChildLeads) {
    test::TempDir dir;
    const std::string helperFile = dir.path() + "helper";
    // The shell backgrounds sleep and writes its pid to a .new file that is then renamed, so the
    // reader never sees a half-written pid; $0 is helperFile, passed as the next argument.
    Subprocess child = Subprocess::spawn({"sh", "-c", "sleep 30 & echo $! > \"$0.new\"; mv \"$0.new\" \"$0\"; wait", helperFile},
                                         {.processGroup = 0});
    // Waits up to 5 s for the renamed file to appear.
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         !std::ifstream(helperFile) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(10ms);
    const pid_t helper = std::stoi(test::readFile(helperFile));
    ASSERT_GE(statFields(helper).size(), 3u);
    // Field 2 is the process group; with processGroup 0 the child leads a new group whose id
    // equals its own pid.
    EXPECT_EQ(statFields(helper)[2], std::to_string(child.pid())) << "the helper is in the group the child leads";

    // waitOrKill gives false when the 100 ms limit passes and the child is killed; the end text
    // then names signal 9, SIGKILL.
    EXPECT_FALSE(child.waitOrKill(100ms));
    EXPECT_EQ(child.endText(), "signal 9");
    EXPECT_TRUE(endsWithin(helper, 5s)) << "the child's helper outlived the time limit";
    // A program that ends at once returns true well within its limit.
    EXPECT_TRUE(Subprocess::spawn({"true"}).waitOrKill(5s));
}

TEST(Subprocess, HandsOverTheDescriptorsItIsGivenAndClosesTheOthersOnlyWhenAsked) {
    test::TempDir dir;
    const std::string kept = dir.file("kept", "lock\n");
    // Not close-on-exec, as a descriptor some library opened may be; above the ones handed over.
    UniqueFd opened(::open(kept.c_str(), O_RDONLY));
    // F_DUPFD returns the lowest free descriptor at or above 20, keeping it clear of the low
    // numbers handed to the child.
    UniqueFd stray(::fcntl(opened.get(), F_DUPFD, 20));
    // The script echoes the line read from stdin, copies descriptor 3 (the passed-on file) and
    // prints "stray" only if the stray descriptor is still open in the child.
    const std::string script = "read -r line; echo \"$line\"; cat <&3; [ -e /proc/self/fd/" + std::to_string(stray.get()) +
                               " ] && echo stray; exit 0";
    for (const bool closeOthers : {true, false}) {
        UniqueFd keptFd(::open(kept.c_str(), O_RDONLY | O_CLOEXEC));
        PipeFds input = makePipe();
        ASSERT_EQ(::write(input.write.get(), "typed\n", 6), 6);
        // Closing the write end lets the child's read see end-of-file after the one line.
        input.write.reset();
        const std::string log = dir.file("log", "before\n");
        Subprocess::spawn({"sh", "-c", script}, {.input = input.read.get(), .outputFile = log, .appendOutput = true,
                                                 .passOn = keptFd.get(), .closeOthers = closeOthers})
            .wait();
        // appendOutput keeps the log's first line; "stray" appears only when closeOthers is false.
        EXPECT_EQ(test::readFile(log), closeOthers ? "before\ntyped\nlock\n" : "before\ntyped\nlock\nstray\n");
    }
}

/// The mask in a /proc/<pid>/status line of a child ("SigBlk", "SigIgn") as the child sees it.
unsigned long long childSignalMask(const std::string& field, bool defaultSignals) {
    Subprocess child = Subprocess::spawn({"grep", "^" + field + ":", "/proc/self/status"},
                                         {.captureOutput = true, .defaultSignals = defaultSignals});
    const std::string line = allOutput(child);
    // The mask after the colon is hexadecimal, hence base 16.
    return std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
}

TEST(Subprocess, DefaultSignalsUndoWhatWeBlockedOrIgnored) {
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &old), 0);
    struct sigaction ignore {}, oldPipe {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &oldPipe), 0);

    // In the /proc status masks, signal n is bit n-1.
    const auto termBit = 1ULL << (SIGTERM - 1), pipeBit = 1ULL << (SIGPIPE - 1);
    EXPECT_NE(childSignalMask("SigBlk", false) & termBit, 0u) << "a child inherits what we block";
    EXPECT_NE(childSignalMask("SigIgn", false) & pipeBit, 0u);
    // With defaultSignals the child sees nothing blocked and SIGPIPE no longer ignored.
    EXPECT_EQ(childSignalMask("SigBlk", true), 0u);
    EXPECT_EQ(childSignalMask("SigIgn", true) & pipeBit, 0u);

    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(Subprocess, SaysWhyAProgramCannotStart) {
    test::TempDir dir;
    const std::string notExecutable = dir.file("plain.txt", "echo hi\n");
    // A missing path and a bare name not found on PATH both fail with ENOENT; a file without
    // execute permission fails with EACCES. Each error must reach the caller as a SpawnError
    // thrown by spawn itself.
    for (const auto& [program, error] : {std::pair{dir.path() + "missing", ENOENT}, std::pair{notExecutable, EACCES},
                                         std::pair{std::string("no-such-program-on-path"), ENOENT}}) {
        try {
            Subprocess::spawn({program}, {.captureOutput = true});
            ADD_FAILURE() << program << " started";
        } catch (const SpawnError& e) {
            EXPECT_EQ(e.code().value(), error) << program;
        }
    }
}

TEST(Subprocess, AChildLeftRunningIsReapedOnceItEnds) {
    pid_t pid = -1;
    {
        // Destroying the Subprocess leaves the child running; the check after this block relies on
        // it still being in /proc.
        Subprocess child = Subprocess::spawn({"sleep", "0.2"});
        pid = child.pid();
    }
    ASSERT_FALSE(statFields(pid).empty()) << "left to run, not killed";
    // After sleep ends, the pid must vanish from /proc within 5 s, so something reaps it even
    // though the object is gone.
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         !statFields(pid).empty() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(statFields(pid).empty()) << "it stays a zombie";
}

}  // namespace
}  // namespace pictavo
