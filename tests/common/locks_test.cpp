#include "common/locks.h"

#include "common/unique_fd.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

using test::TempDir;

TEST(FileLock, ExclusiveExcludesEveryoneSharedOnlyTheExclusive) {
    TempDir dir;
    std::string path = dir.path() + "run.lock";
    {
        FileLock first = FileLock::acquire(path, FileLock::Mode::Exclusive);
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(FileLock::tryAcquire(path, FileLock::Mode::Exclusive).held());
        EXPECT_FALSE(FileLock::tryAcquire(path, FileLock::Mode::Shared).held());
    }
    FileLock a = FileLock::tryAcquire(path, FileLock::Mode::Shared);
    FileLock b = FileLock::tryAcquire(path, FileLock::Mode::Shared);
    EXPECT_TRUE(a.held() && b.held());
    EXPECT_FALSE(FileLock::tryAcquire(path, FileLock::Mode::Exclusive).held());
    a.release();
    b = FileLock();
    EXPECT_TRUE(FileLock::tryAcquire(path, FileLock::Mode::Exclusive).held());
}

TEST(FileLock, ReleasedWhenTheHolderDies) {
    TempDir dir;
    std::string path = dir.path() + "run.lock";
    PipeFds ready = makePipe();
    pid_t child = fork();
    if (child == 0) {
        FileLock held = FileLock::acquire(path, FileLock::Mode::Exclusive);
        char c = 'x';
        (void)!write(ready.write.get(), &c, 1);
        _exit(0);  // dies holding the lock
    }
    char c;
    ASSERT_EQ(read(ready.read.get(), &c, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(FileLock::acquire(path, FileLock::Mode::Exclusive).held());
}

TEST(FileLock, RefusesASymlinkInTheLockFilesPlace) {
    TempDir dir;
    std::string target = dir.file("victim", "keep");
    std::string path = dir.path() + "run.lock";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_THROW(FileLock::acquire(path, FileLock::Mode::Exclusive), std::system_error);
    EXPECT_EQ(test::readFile(target), "keep");
}

TEST(FileLock, LockFolderPrefersTheRuntimeFolder) {
    TempDir dir;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(commandLineLockPath(), dir.path() + "Pictavo.lock");
    EXPECT_EQ(folderWatchLockPath(), dir.path() + "Pictavo-FolderWatch.lock");
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace pictavo
