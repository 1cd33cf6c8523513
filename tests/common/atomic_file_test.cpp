#include "common/atomic_file.h"

#include "support/temp_dir.h"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <system_error>

namespace pictavo {
namespace {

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
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    writeFileAtomically(path, "");
    EXPECT_EQ(test::readFile(path), "");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, FailureKeepsTheOldContentAndExplains) {
    test::TempDir dir;
    const std::string missingFolder = dir.path() + "nowhere/watcher.ini";
    EXPECT_THAT([&] { writeFileAtomically(missingFolder, "x"); },
                testing::ThrowsMessage<std::system_error>(
                    testing::StrEq("Cannot write \"" + missingFolder + "\": No such file or directory")));

    // A folder in the way of the rename: the write fails and nothing else changes.
    const std::string blocked = dir.folder("01.log");
    dir.file("01.log/keep", "kept");
    EXPECT_THROW(writeFileAtomically(dir.path() + "01.log", "new"), std::system_error);
    EXPECT_EQ(test::readFile(blocked + "/keep"), "kept");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

}  // namespace
}  // namespace pictavo
