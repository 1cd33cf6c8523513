/*
 * Tests FileLock, a lock on a lock file with shared and exclusive modes, and the functions that
 * decide where lock files live. Cross-process cases fork a child that takes or holds a lock and
 * reports over a pipe from makePipe. Where the child must keep the lock, it waits for a second
 * pipe to close. The folder tests check that the lock folder depends only on the user id and the
 * given runtime and state folders. The path tests check that the session's XDG_RUNTIME_DIR does
 * not move lock paths.
 */
#include "common/locks.h"

#include "common/paths.h"
#include "common/unique_fd.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

using test::TempDir;

// tryAcquire reports failure as an unheld FileLock. An exclusive holder blocks both modes, while
// two shared holders coexist and block only exclusive. Both release() and assigning an empty
// FileLock give the hold up.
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

// The child exits without releasing, and the parent reaps it before acquiring. The lock therefore
// has to be freed by the process ending.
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

// A symlink at the lock path makes acquire throw std::system_error, and the file it points to
// keeps its contents.
TEST(FileLock, RefusesASymlinkInTheLockFilesPlace) {
    TempDir dir;
    std::string target = dir.file("victim", "keep");
    std::string path = dir.path() + "run.lock";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_THROW(FileLock::acquire(path, FileLock::Mode::Exclusive), std::system_error);
    EXPECT_EQ(test::readFile(target), "keep");
}

// The parent closes done's read end so that only the child reads it, and the child closes done's
// write end so that the parent's close gives it end of file. sharedWithOthers stays true across
// repeated asks while the child holds its lock, and false once the child is reaped.
TEST(FileLock, SharedWithOthersSeesAnotherProcessAndKeepsTheHold) {
    TempDir dir;
    std::string path = dir.path() + "users.lock";
    FileLock mine = FileLock::acquire(path, FileLock::Mode::Shared);
    EXPECT_FALSE(mine.sharedWithOthers());
    PipeFds ready = makePipe(), done = makePipe();
    pid_t child = fork();
    if (child == 0) {
        done.write.reset();
        FileLock theirs = FileLock::acquire(path, FileLock::Mode::Shared);
        char c = 'x';
        (void)!write(ready.write.get(), &c, 1);
        (void)!read(done.read.get(), &c, 1);
        _exit(0);
    }
    done.read.reset();
    char c;
    ASSERT_EQ(read(ready.read.get(), &c, 1), 1);
    EXPECT_TRUE(mine.sharedWithOthers());
    EXPECT_TRUE(mine.sharedWithOthers());
    done.write.reset();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(mine.sharedWithOthers());
    // Asking never gives the hold away.
    EXPECT_FALSE(FileLock::tryAcquire(path, FileLock::Mode::Exclusive).held());
}

// lockFolderFor(uid, runtime, state) uses runtime/<uid>/ only when that is a real folder belonging
// to uid. Otherwise it creates state/locks/ with mode 0700, and it throws when neither folder is
// the user's.
TEST(FileLock, LockFolderDependsOnTheUserAlone) {
    const unsigned uid = getuid();
    TempDir runtime, state;
    // No runtime folder of ours: a private folder of the state folder.
    EXPECT_EQ(lockFolderFor(uid, runtime.path(), state.path()), state.path() + "locks/");
    struct stat info {};
    ASSERT_EQ(stat((state.path() + "locks").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A link in the runtime folder's place is not followed.
    TempDir elsewhere;
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (runtime.path() + std::to_string(uid)).c_str()), 0);
    EXPECT_EQ(lockFolderFor(uid, runtime.path(), state.path()), state.path() + "locks/");
    // The user's own runtime folder.
    TempDir runtime2;
    runtime2.folder(std::to_string(uid));
    EXPECT_EQ(lockFolderFor(uid, runtime2.path(), state.path()), runtime2.path() + std::to_string(uid) + "/");
    // Another user's id: neither folder is theirs, so nothing is locked in them.
    EXPECT_THROW(lockFolderFor(uid + 1, runtime2.path(), state.path()), std::system_error);
}

// Both environment variables are saved and restored around the test. The path computed with no
// XDG_RUNTIME_DIR equals the one computed with it set, and the folder-watch lock sits in the same
// folder.
TEST(FileLock, LockPathsIgnoreTheSessionEnvironment) {
    TempDir state, a, b;
    // The old values are copied into strings, because setenv may invalidate the pointers that
    // getenv returned.
    const char* oldHome = std::getenv("PICTAVO_HOME");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    std::string savedHome = oldHome ? oldHome : "", savedRuntime = oldRuntime ? oldRuntime : "";
    setenv("PICTAVO_HOME", state.path().c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string cron = commandLineLockPath();
    setenv("XDG_RUNTIME_DIR", a.path().c_str(), 1);
    const std::string desktop = commandLineLockPath();
    setenv("XDG_RUNTIME_DIR", b.path().c_str(), 1);
    EXPECT_EQ(folderWatchLockPath(), paths::folderOf(cron) + "Pictavo-FolderWatch.lock");
    EXPECT_EQ(cron, desktop);
    EXPECT_EQ(paths::fileName(cron), "Pictavo.lock");
    EXPECT_EQ(cron.find(a.path()), std::string::npos);
    if (oldHome) setenv("PICTAVO_HOME", savedHome.c_str(), 1);
    else unsetenv("PICTAVO_HOME");
    if (oldRuntime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace pictavo
