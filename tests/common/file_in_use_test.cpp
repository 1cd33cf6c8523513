#include "common/file_in_use.h"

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
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            // A lease break would end the holder with SIGIO; it is told by the test instead.
            signal(SIGIO, SIG_IGN);
            int fd = open(path.c_str(), flags);
            bool held = fd >= 0 && (!lease || fcntl(fd, F_SETLEASE, flags == O_RDONLY ? F_RDLCK : F_WRLCK) == 0);
            char ok = held ? '1' : '0';
            if (write(ready[1], &ok, 1) != 1) _exit(2);
            char dummy;
            while (read(release[0], &dummy, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char ok = '0';
        opened_ = read(ready[0], &ok, 1) == 1 && ok == '1';
        close(ready[0]);
    }
    ~Holder() { stop(); }
    bool opened() const { return opened_; }
    void stop() {
        if (pid_ <= 0) return;
        close(releaseFd_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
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
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(FileInUse(path));
    close(fd);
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

    int own = open(path.c_str(), O_RDONLY);
    ASSERT_GE(own, 0);
    EXPECT_TRUE(openElsewhereByProcScan(info.st_dev, info.st_ino, -1));
    EXPECT_FALSE(openElsewhereByProcScan(info.st_dev, info.st_ino, own));
    {
        Holder holder(path);
        ASSERT_TRUE(holder.opened());
        EXPECT_TRUE(openElsewhereByProcScan(info.st_dev, info.st_ino, own));
    }
    EXPECT_FALSE(openElsewhereByProcScan(info.st_dev, info.st_ino, own));
    close(own);
}

}  // namespace
}  // namespace pictavo
