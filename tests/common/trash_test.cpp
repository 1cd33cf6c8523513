#include "common/trash.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

TEST(Trash, AFileGoesIntoAnExistingTrashWithARecordOfWhereItCameFrom) {
    test::TempDir home;
    test::ScopedEnv data("XDG_DATA_HOME", home.path() + "data");
    const std::string trash = home.folder("data/Trash");
    EXPECT_EQ(HomeTrashFolder(), home.path() + "data/Trash");
    const std::string source = home.file("talks/Q3 #1 review.pptx", "deck one");

    ASSERT_TRUE(MoveToExistingTrash(source));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(test::readFile(trash + "/files/Q3 #1 review.pptx"), "deck one");
    const std::string record = test::readFile(trash + "/info/Q3 #1 review.pptx.trashinfo");
    // Path is the absolute path, percent-encoded as a URL path; the date is local time.
    const std::string head = "[Trash Info]\nPath=" + home.path() + "talks/Q3%20%231%20review.pptx\nDeletionDate=";
    ASSERT_TRUE(record.starts_with(head)) << record;
    EXPECT_TRUE(std::regex_match(record.substr(head.size()), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << record;

    // A second file of that name keeps the first one's entry and takes a name of its own.
    const std::string again = home.file("other/Q3 #1 review.pptx", "deck two");
    ASSERT_TRUE(MoveToExistingTrash(again));
    EXPECT_EQ(test::readFile(trash + "/files/Q3 #1 review.pptx"), "deck one");
    EXPECT_EQ(test::readFile(trash + "/files/Q3 #1 review.pptx.2"), "deck two");
    EXPECT_NE(test::readFile(trash + "/info/Q3 #1 review.pptx.2.trashinfo").find("other/Q3%20%231"), std::string::npos);
}

TEST(Trash, WithoutATrashFolderNothingMovesAndNoTrashIsMade) {
    test::TempDir home;
    test::ScopedEnv data("XDG_DATA_HOME", home.path() + "data");
    const std::string source = home.file("deck.ppt", "deck");
    EXPECT_FALSE(MoveToExistingTrash(source));
    EXPECT_TRUE(fs::exists(source));
    EXPECT_FALSE(fs::exists(home.path() + "data/Trash"));
    // A file that is not there is no move either.
    home.folder("data/Trash");
    EXPECT_FALSE(MoveToExistingTrash(home.path() + "gone.ppt"));
    EXPECT_TRUE(fs::is_empty(home.path() + "data/Trash"));
}

}  // namespace
}  // namespace pictavo
