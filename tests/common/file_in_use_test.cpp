/*
 * Exercises the check for whether a file is open somewhere else. It covers FileInUse for plain
 * opens, leases and this process's own descriptors, and openElsewhereByProcScan for the search
 * through /proc. It also covers FileUseProbe built from injected lease, scan and clock functions,
 * and WaitWhileFileInUse driven by a fake message pump. Holder forks a child that opens the file,
 * optionally takes a lease, and reports over one pipe. The child then holds the file until a
 * second pipe closes, so each test decides exactly when the file is held. One test also checks the
 * SIGIO handler that FileInUse leaves installed.
 */
#include "common/file_in_use.h"

#include "common/unique_fd.h"
#include "support/fake_ui_host.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

/// A child process that keeps the file open until released.
class Holder {
public:
    // The child writes '1' or '0' to ready once it has opened, and if asked leased, the file. It
    // then blocks reading release, and when releaseFd_ is closed it sees end of file and exits.
    explicit Holder(const std::string& path, int flags = O_RDONLY, bool lease = false) {
        PipeFds ready = makePipe();
        PipeFds release = makePipe();
        pid_ = fork();
        if (pid_ == 0) {
            // Each side closes the pipe ends it does not use; otherwise its own copy of a write
            // end would keep the reads from ever seeing end of file.
            ready.read.reset();
            release.write.reset();
            // A lease break would end the holder with SIGIO; it is told by the test instead.
            signal(SIGIO, SIG_IGN);
            UniqueFd fd(open(path.c_str(), flags));
            // held is true only if the open succeeded and, when a lease was asked for, fcntl
            // granted it. The lease is a read lease for O_RDONLY and a write lease otherwise.
            bool held = fd && (!lease || fcntl(fd.get(), F_SETLEASE, flags == O_RDONLY ? F_RDLCK : F_WRLCK) == 0);
            char ok = held ? '1' : '0';
            // _exit keeps the forked copy from running exit handlers and static destructors
            // inherited from the test process.
            if (write(ready.write.get(), &ok, 1) != 1) _exit(2);
            char dummy;
            while (read(release.read.get(), &dummy, 1) > 0) {
            }
            _exit(0);
        }
        ready.write.reset();
        releaseFd_ = std::move(release.write);
        char ok = '0';
        // A child that dies before writing closes ready, so this read returns 0 and opened_ stays
        // false instead of blocking.
        opened_ = read(ready.read.get(), &ok, 1) == 1 && ok == '1';
    }
    ~Holder() { stop(); }
    bool opened() const { return opened_; }
    // Closing the release pipe lets the child exit, and waitpid reaps it. Setting pid_ to -1 makes
    // a later call, such as the destructor's after an explicit stop, do nothing.
    void stop() {
        if (pid_ <= 0) return;
        releaseFd_.reset();
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    UniqueFd releaseFd_;
    bool opened_ = false;
};

// A descriptor held by another process, read-only or write-only, makes the file in use until that
// process has exited.
TEST(FileInUse, TrueWhileAnotherProcessHoldsTheFile) {
    test::TempDir dir;
    const std::string path = dir.file("deck.pptx", "slides");
    EXPECT_FALSE(FileInUse(path));
    for (int flags : {O_RDONLY, O_WRONLY}) {
        Holder holder(path, flags);
        ASSERT_TRUE(holder.opened());
        EXPECT_TRUE(FileInUse(path)) << flags;
        holder.stop();
        EXPECT_FALSE(FileInUse(path)) << flags;
    }
}

// The test skips where the lease cannot be taken at all.
TEST(FileInUse, TrueWhileAnotherProcessHoldsALease) {
    test::TempDir dir;
    const std::string path = dir.file("deck.pps", "slides");
    for (int flags : {O_RDONLY, O_WRONLY}) {
        Holder holder(path, flags, true);
        if (!holder.opened()) GTEST_SKIP() << "leases are not available here";
        EXPECT_TRUE(FileInUse(path)) << flags;
        holder.stop();
        EXPECT_FALSE(FileInUse(path)) << flags;
    }
}

// A descriptor opened by this same process also counts as in use.
TEST(FileInUse, OwnOtherDescriptorCountsAsInUse) {
    test::TempDir dir;
    const std::string path = dir.file("deck.ppt", "x");
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    EXPECT_TRUE(FileInUse(path));
    fd.reset();
    EXPECT_FALSE(FileInUse(path));
}

TEST(FileInUse, MissingFileIsNotInUse) {
    test::TempDir dir;
    EXPECT_FALSE(FileInUse(dir.path() + "gone.pptx"));
}

// Opening a FIFO that has no writer would block, so the check must return false here instead of
// hanging.
TEST(FileInUse, FifoWithoutWriterDoesNotBlock) {
    test::TempDir dir;
    const std::string path = dir.path() + "pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(FileInUse(path));
}

// The scan takes the file's device and inode plus one descriptor of this process to leave out, or
// -1 for none. Passing own.get() hides the test's own open, while the Holder's open still shows.
TEST(FileInUse, ProcScanFindsHoldersAndSkipsTheIgnoredDescriptor) {
    test::TempDir dir;
    const std::string path = dir.file("deck.odp", "x");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_FALSE(openElsewhereByProcScan(info.st_dev, info.st_ino, -1));

    UniqueFd own(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(own);
    EXPECT_TRUE(openElsewhereByProcScan(info.st_dev, info.st_ino, -1));
    EXPECT_FALSE(openElsewhereByProcScan(info.st_dev, info.st_ino, own.get()));
    {
        Holder holder(path);
        ASSERT_TRUE(holder.opened());
        EXPECT_TRUE(openElsewhereByProcScan(info.st_dev, info.st_ino, own.get()));
    }
    EXPECT_FALSE(openElsewhereByProcScan(info.st_dev, info.st_ino, own.get()));
}

// A child opens and closes the file in a tight loop while the parent calls FileInUse 20000 times.
// Each open can break the lease the check takes, and with SIGIO at its default action that signal
// would end the test process.
TEST(FileInUse, SurvivesAnotherProcessOpeningTheFileWhileTheLeaseIsHeld) {
    test::TempDir dir;
    const std::string path = dir.file("deck.pptx", "slides");
    // As a program starts: nothing handles SIGIO, whose default ends the process.
    signal(SIGIO, SIG_DFL);
    PipeFds stop = makePipe();
    pid_t opener = fork();
    ASSERT_GE(opener, 0);
    if (opener == 0) {
        stop.write.reset();
        // With O_NONBLOCK set, read returns -1 while the pipe is open and empty, and 0 once the
        // parent closes it. Opening with O_NONBLOCK makes open fail at once, rather than wait,
        // when it meets a lease.
        fcntl(stop.read.get(), F_SETFL, O_NONBLOCK);
        char dummy;
        while (read(stop.read.get(), &dummy, 1) < 0) {
            int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        _exit(0);
    }
    stop.read.reset();
    int inUse = 0;
    for (int i = 0; i < 20000; ++i) inUse += FileInUse(path) ? 1 : 0;
    stop.write.reset();
    int status = 0;
    waitpid(opener, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(FileInUse(path));
    // The handler is ours, not SIG_IGN, so the programs we start get the default back.
    struct sigaction now {};
    sigaction(SIGIO, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN);
    EXPECT_NE(now.sa_handler, SIG_DFL);
}

// The probe takes three injected functions: the lease attempt, returning an errno value or 0; the
// /proc scan; and the clock. EINVAL gives Unknown unless a scan finds a holder, and scans run at
// most every 500 ms per path, so 20 polls 50 ms apart scan only at 0 and 500 ms. EAGAIN means
// InUse, 0 means Free, and a missing file is Free; none of these three scans.
TEST(FileUseProbe, UndecidedWhenTheLeaseIsRefusedAndScansProcAtMostEveryHalfSecond) {
    test::TempDir dir;
    const std::string path = dir.file("deck.pptx", "slides");
    const std::string other = dir.file("other.pptx", "slides");
    auto now = FileUseProbe::Clock::now();
    int scans = 0;
    bool holderSeen = false;
    int refusal = EINVAL;
    FileUseProbe probe([&](int) { return refusal; },
                       [&](dev_t, ino_t, int) {
                           ++scans;
                           return holderSeen;
                       },
                       [&] { return now; });
    for (int i = 0; i < 20; ++i, now += std::chrono::milliseconds(50)) EXPECT_EQ(probe(path), FileUse::Unknown);
    EXPECT_EQ(scans, 2);  // at 0 and at 500 ms of a second of 50 ms polls
    holderSeen = true;
    EXPECT_EQ(probe(other), FileUse::InUse);  // another file is scanned afresh
    EXPECT_EQ(scans, 3);
    refusal = EAGAIN;
    EXPECT_EQ(probe(path), FileUse::InUse);
    refusal = 0;
    EXPECT_EQ(probe(path), FileUse::Free);
    EXPECT_EQ(probe(dir.path() + "gone.pptx"), FileUse::Free);
    EXPECT_EQ(scans, 3);
}

// The probe reports "in use" for its first three calls, so the wait probes four times and pumps
// messages three times in between. The function returns false only on shutdown. A zero limit
// returns true after one pump round, and an empty probe returns true without pumping.
TEST(WaitWhileFileInUse, KeepsMessagesFlowingUntilTheFileIsFreeTheLimitPassesOrTheProgramEnds) {
    const std::string path = "/talks/deck.pptx";
    test::FakeMessagePump pump;
    int probes = 0;
    EXPECT_TRUE(WaitWhileFileInUse([&](const std::string& probed) { return probed == path && ++probes <= 3; }, path, pump));
    EXPECT_EQ(probes, 4);
    EXPECT_EQ(pump.processed, 3);

    // A shutdown ends the wait at once, the file still in use.
    probes = 0;
    pump.onProcess = [&] { pump.shutdown = true; };
    EXPECT_FALSE(WaitWhileFileInUse([&](const std::string&) { return ++probes > 0; }, path, pump));
    EXPECT_EQ(probes, 1);

    // At the limit the wait gives up, and that is no shutdown.
    test::FakeMessagePump idle;
    EXPECT_TRUE(WaitWhileFileInUse([](const std::string&) { return true; }, path, idle, std::chrono::milliseconds(0)));
    EXPECT_EQ(idle.processed, 1);
    // Without a probe there is nothing to wait for.
    EXPECT_TRUE(WaitWhileFileInUse({}, path, idle));
    EXPECT_EQ(idle.processed, 1);
}

}  // namespace
}  // namespace pictavo
