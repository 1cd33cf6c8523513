/*
 * Checks how the state folder is chosen from environment variables and created, how the resource
 * folder is picked beside an executable, and how a readable file is looked up first in the state
 * folder and then among resources. The fixture saves PICTAVO_HOME, XDG_CONFIG_HOME and HOME before
 * each test and restores or unsets each one afterwards, so the setenv calls in one test do not
 * carry into the next. Every folder the tests touch lies under a temporary folder.
 */
#include "common/state_folders.h"

#include "support/temp_dir.h"

#include <cstdlib>
#include <optional>
#include <vector>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pictavo {
namespace {

// True only when stat succeeds and the entry is a folder, so a missing path and a plain file both
// give false.
bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class StateFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"PICTAVO_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is stored as nullopt rather than as an empty string, so TearDown
            // can unset it again instead of leaving it set to "".
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    test::TempDir dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(StateFolders, ChoosesPictavoHomeThenXdgThenHomeAndCreatesIt) {
    setenv("PICTAVO_HOME", (dir.path() + "home/state").c_str(), 1);
    EXPECT_EQ(stateFolder(), dir.path() + "home/state/");
    EXPECT_TRUE(isFolder(dir.path() + "home/state"));

    unsetenv("PICTAVO_HOME");
    setenv("XDG_CONFIG_HOME", (dir.path() + "xdg").c_str(), 1);
    EXPECT_EQ(stateFolder(), dir.path() + "xdg/pictavo/");
    EXPECT_TRUE(isFolder(dir.path() + "xdg/pictavo"));

    // A relative XDG_CONFIG_HOME is passed over for HOME, giving the same folder as when the
    // variable is not set at all.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", (dir.path() + "user").c_str(), 1);
    EXPECT_EQ(stateFolder(), dir.path() + "user/.config/pictavo/");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(stateFolder(), dir.path() + "user/.config/pictavo/");
    EXPECT_TRUE(isFolder(dir.path() + "user/.config/pictavo"));
}

TEST_F(StateFolders, UncreatableStateFolderIsAnError) {
    // A plain file stands where the parent folder of the state folder would have to be created, so
    // stateFolder cannot make it and throws.
    dir.file("blocker", "a file where a folder should be");
    setenv("PICTAVO_HOME", (dir.path() + "blocker/state").c_str(), 1);
    EXPECT_THROW(stateFolder(), std::system_error);
}

TEST_F(StateFolders, ResourceFolderIsTheExecutablesWhenItHoldsResources) {
    const std::string build = dir.folder("build/bin");
    // Without a resource file the bin folder itself is not chosen; adding help.htm is enough for
    // it to be.
    EXPECT_NE(resourceFolderFor(build), build);
    dir.file("build/bin/help.htm", "<html>");
    EXPECT_EQ(resourceFolderFor(build), build);

    const std::string installed = dir.folder("usr/bin");
    dir.folder("usr/share/pictavo");
    // An installed layout resolves to share/pictavo beside bin, written with the "../" left in the
    // path.
    EXPECT_EQ(resourceFolderFor(installed), installed + "../share/pictavo/");
    EXPECT_FALSE(executableFolder().empty());
    EXPECT_EQ(executableFolder().back(), '/');
}

TEST_F(StateFolders, ReadingLooksInTheStateFolderFirst) {
    const std::string state = dir.folder("state");
    const std::string resources = dir.folder("resources");
    dir.file("resources/plugin.bas", "shipped");
    EXPECT_EQ(findReadableFile("plugin.bas", state, resources), resources + "plugin.bas");
    dir.file("state/plugin.bas", "own");
    EXPECT_EQ(findReadableFile("plugin.bas", state, resources), state + "plugin.bas");
    EXPECT_EQ(findReadableFile("help.htm", state, resources), "");

    setenv("PICTAVO_HOME", state.c_str(), 1);
    // With no folders passed, the state folder comes from PICTAVO_HOME, as in the first test.
    EXPECT_EQ(findReadableFile("plugin.bas"), state + "plugin.bas");
}

}  // namespace
}  // namespace pictavo
