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
    explicit Holder(const std::string& path, int flags = O_RDONLY, bool lease = false) {
        PipeFds ready = makePipe();
        PipeFds release = makePipe();
        pid_ = fork();
        if (pid_ == 0) {
            ready.read.reset();
            release.write.reset();
            // A lease break would end the holder with SIGIO; it is told by the test instead.
            signal(SIGIO, SIG_IGN);
            UniqueFd fd(open(path.c_str(), flags));
            bool held = fd && (!lease || fcntl(fd.get(), F_SETLEASE, flags == O_RDONLY ? F_RDLCK : F_WRLCK) == 0);
            char ok = held ? '1' : '0';
            if (write(ready.write.get(), &ok, 1) != 1) _exit(2);
            char dummy;
            while (read(release.read.get(), &dummy, 1) > 0) {
            }
            _exit(0);
        }
        ready.write.reset();
        releaseFd_ = std::move(release.write);
        char ok = '0';
        opened_ = read(ready.read.get(), &ok, 1) == 1 && ok == '1';
    }
    ~Holder() { stop(); }
    bool opened() const { return opened_; }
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

TEST(FileInUse, FifoWithoutWriterDoesNotBlock) {
    test::TempDir dir;
    const std::string path = dir.path() + "pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(FileInUse(path));
}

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
