/*
 * Tests writeFileAtomically. Creating and replacing a file leaves no temporary beside it and keeps
 * the permission bits the file already had. Relative, chained and dangling links stay links while
 * their targets receive the content. A looping link and a failing write throw std::system_error
 * and leave what was there in place. entriesIn counts folder entries so that leftover temporaries
 * show up.
 */
#include "common/atomic_file.h"

#include "support/temp_dir.h"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

namespace pictavo {
namespace {

// Counts every entry except "." and "..", including hidden ones.
int entriesIn(const std::string& folder) {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++count;
    closedir(dir);
    return count;
}

TEST(AtomicFile, CreatesAndReplacesWithoutLeavingTemporaries) {
    test::TempDir dir;
    const std::string path = dir.path() + "set.ini";
    writeFileAtomically(path, "[Options]\r\nA=1\r\n");
    EXPECT_EQ(test::readFile(path), "[Options]\r\nA=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    writeFileAtomically(path, "short");
    EXPECT_EQ(test::readFile(path), "short");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The 0640 set before the second write survives it, so the replacement takes the old file's
    // mode.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    writeFileAtomically(path, "");
    EXPECT_EQ(test::readFile(path), "");
    // After three writes, the last one empty, set.ini is still the folder's only entry.
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, ALinkStaysALinkAndItsTargetGetsTheContent) {
    test::TempDir dir;
    // A dotfiles manager's relative link, a chain of two, and a link whose target is not there yet.
    dir.file("dotfiles/set.ini", "old");
    ASSERT_EQ(symlink("dotfiles/set.ini", (dir.path() + "set.ini").c_str()), 0);
    ASSERT_EQ(symlink((dir.path() + "set.ini").c_str(), (dir.path() + "chain.ini").c_str()), 0);
    // The target does not exist yet, so the write must create it through the link.
    ASSERT_EQ(symlink("dotfiles/watcher.ini", (dir.path() + "watcher.ini").c_str()), 0);
    writeFileAtomically(dir.path() + "chain.ini", "new");
    writeFileAtomically(dir.path() + "watcher.ini", "watches");
    // The write to chain.ini went through both links and reached dotfiles/set.ini.
    EXPECT_EQ(test::readFile(dir.path() + "dotfiles/set.ini"), "new");
    EXPECT_EQ(test::readFile(dir.path() + "dotfiles/watcher.ini"), "watches");
    for (const char* link : {"set.ini", "chain.ini", "watcher.ini"}) {
        struct stat info {};
        ASSERT_EQ(lstat((dir.path() + link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
    }
    // A link that leads round in a circle is refused, and stays.
    ASSERT_EQ(symlink("loop.ini", (dir.path() + "loop.ini").c_str()), 0);
    // The link points at itself. The throw must leave the link in place, not replace it with a
    // regular file.
    EXPECT_THROW(writeFileAtomically(dir.path() + "loop.ini", "x"), std::system_error);
    struct stat info {};
    ASSERT_EQ(lstat((dir.path() + "loop.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(AtomicFile, FailureKeepsTheOldContentAndExplains) {
    test::TempDir dir;
    const std::string missingFolder = dir.path() + "nowhere/watcher.ini";
    // The message gives the path in quotes and the system's error text.
    EXPECT_THAT([&] { writeFileAtomically(missingFolder, "x"); },
                testing::ThrowsMessage<std::system_error>(
                    testing::StrEq("Cannot write \"" + missingFolder + "\": No such file or directory")));

    // A folder in the way of the rename: the write fails and nothing else changes.
    const std::string blocked = dir.folder("01.log");
    dir.file("01.log/keep", "kept");
    // The rename cannot replace a non-empty folder. The folder's contents stay, and the count
    // shows that no temporary was left.
    EXPECT_THROW(writeFileAtomically(dir.path() + "01.log", "new"), std::system_error);
    EXPECT_EQ(test::readFile(blocked + "/keep"), "kept");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

}  // namespace
}  // namespace pictavo
