/*
 * Tests the private temporary folders. systemTempFolder reads TMPDIR, privateTempFolder creates or
 * reuses a named folder and forces mode 0700, and uniquePrivateTempFolder and processTempFolder
 * make new folders. ScopedTempFolder removes its folder when its scope ends, and
 * removeFoldersOfEndedProcesses clears folders named for processes that no longer run. The fixture
 * points TMPDIR at a fresh TempDir for each test, so every folder is made inside it.
 */
#include "common/private_temp.h"

#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pictavo {
namespace {

// lstat makes a symlink report its own mode, and only the permission bits are kept.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class PrivateTemp : public ::testing::Test {
protected:
    void SetUp() override { setenv("TMPDIR", tmp.path().c_str(), 1); }
    void TearDown() override { unsetenv("TMPDIR"); }
    test::TempDir tmp;
};

// Loosening the folder to 0755 and asking again sets it back to 0700. Two calls of
// uniquePrivateTempFolder with one prefix return different folders.
TEST_F(PrivateTemp, CreatesOrReusesOwnFolderWithMode0700) {
    EXPECT_EQ(systemTempFolder(), tmp.path());
    const std::string folder = privateTempFolder("pictavo-office");
    EXPECT_EQ(folder, tmp.path() + "pictavo-office/");
    EXPECT_EQ(modeOf(folder), 0700u);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(privateTempFolder("pictavo-office"), folder);
    EXPECT_EQ(modeOf(folder), 0700u);

    const std::string unique = uniquePrivateTempFolder("pictavo-");
    EXPECT_EQ(unique.rfind(tmp.path() + "pictavo-", 0), 0u);
    EXPECT_EQ(modeOf(unique), 0700u);
    EXPECT_NE(uniquePrivateTempFolder("pictavo-"), unique);
}

// A symlink, a plain file and a name that climbs out with .. all throw. The foreign-owner case
// needs root to chown, so it runs only under root.
TEST_F(PrivateTemp, RefusesSymlinksForeignFoldersAndNonFolders) {
    const std::string target = tmp.folder("elsewhere");
    ASSERT_EQ(symlink(target.c_str(), (tmp.path() + "planted").c_str()), 0);
    EXPECT_THROW(privateTempFolder("planted"), std::system_error);
    tmp.file("plain", "x");
    EXPECT_THROW(privateTempFolder("plain"), std::system_error);
    EXPECT_THROW(privateTempFolder("../escape"), std::system_error);

    if (geteuid() == 0) {
        const std::string foreign = tmp.folder("foreign");
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_THROW(privateTempFolder("foreign"), std::system_error);
    }
}

struct LeftByAnError {};

// The scope is left by an exception, yet the folder and the nested file inside it are gone
// afterwards.
TEST_F(PrivateTemp, AScopedFolderIsGoneWithWhatItHeldWhenTheScopeIsLeft) {
    std::string path;
    try {
        const ScopedTempFolder folder("pictavo-work-");
        path = folder.path();
        EXPECT_TRUE(path.starts_with(tmp.path() + "pictavo-work-")) << path;
        EXPECT_EQ(modeOf(path), 0700u);
        std::filesystem::create_directories(path + "inner");
        test::writeFile(path + "inner/picture.bmp", "BM");
        throw LeftByAnError{};
    } catch (const LeftByAnError&) {
    }
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << path;
}

// A TMPDIR that is not absolute is ignored, and so is a missing one.
TEST(PrivateTempFallback, RelativeOrMissingTmpdirMeansTmp) {
    setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(systemTempFolder(), "/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(systemTempFolder(), "/tmp/");
}

// Folders are named prefix, pid, '-', then a suffix. The folder carrying a reaped child's pid is
// the only one removed and counted. Folders with a non-numeric pid, another prefix or the live
// parent's pid stay, and so does a plain file named with the ended pid.
TEST_F(PrivateTemp, FoldersOfEndedProcessesAreRemovedAndNoOthers) {
    const std::string mine = processTempFolder("pictavo-work-");
    EXPECT_EQ(mine.rfind(tmp.path() + "pictavo-work-" + std::to_string(getpid()) + "-", 0), 0u) << mine;
    // A process that ended: a child that exited and was reaped.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string left = tmp.folder("pictavo-work-" + std::to_string(ended) + "-abcdef");
    tmp.file("pictavo-work-" + std::to_string(ended) + "-abcdef/export/deck/Slide1.bmp");
    const std::string others[] = {tmp.folder("pictavo-work-notanumber-abcdef"), tmp.folder("pictavo-other-1-abcdef"),
                                  tmp.folder("pictavo-work-" + std::to_string(getppid()) + "-abcdef")};
    tmp.file("pictavo-work-" + std::to_string(ended) + "-file");

    EXPECT_EQ(removeFoldersOfEndedProcesses("pictavo-work-"), 1);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::is_directory(mine)) << "a running process keeps its folder";
    for (const auto& other : others) EXPECT_TRUE(std::filesystem::is_directory(other)) << other;
    EXPECT_TRUE(std::filesystem::exists(tmp.path() + "pictavo-work-" + std::to_string(ended) + "-file"));
}

}  // namespace
}  // namespace pictavo
