#include "jobs/manual_list.h"

#include "job_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace pictavo::jobs {
namespace {

using test::RecordingPrompt;
using test::TempDir;

struct ManualListTest : ::testing::Test {
    TempDir dir;
    RecordingPrompt prompt;
    ManualList list{{prompt, [](const std::string& path) { return "kind of " + path.substr(path.size() - 3); },
                     [](TimePoint) { return std::string("12/13/2024  09:05"); }}};

    std::vector<std::string> paths() const {
        std::vector<std::string> result;
        for (const auto& row : list.rows()) result.push_back(row.path);
        return result;
    }
};

TEST_F(ManualListTest, RowsOfFilesAndFolders) {
    std::string file = dir.file("deck.ppt", "12345");
    std::string folder = dir.folder("talks");
    EXPECT_TRUE(list.AddManualRow(true, file, false, "", "", "Same File Path"));
    EXPECT_TRUE(list.AddManualRow(false, folder, true, "old;tmp", "*.ppt\n*.pps", "/out"));
    EXPECT_TRUE(list.AddManualRow(true, folder, false, "", "*.ppt", "/out"));
    const auto& rows = list.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].columns(),
              (std::vector<std::string>{file, "Same File Path", "", "kind of ppt", "5", "12/13/2024  09:05"}));
    EXPECT_EQ(rows[1].folderOptions, "Convert(*.ppt\n*.pps)<-old;tmp->");
    EXPECT_FALSE(rows[1].checked);
    EXPECT_EQ(rows[1].size, "");
    EXPECT_EQ(rows[2].folderOptions, "No Convert(*.ppt)");
    // The newest row is the focused and only selected one.
    EXPECT_FALSE(rows[0].selected);
    EXPECT_TRUE(rows[2].selected && rows[2].focused);
    // Adding does not refresh the status text.
    EXPECT_EQ(list.statusText(), "");
}

TEST(ModifyTime, ShortDateTwoSpacesAndTimeWithoutSeconds) {
    test::FixedClock clock(2024, 12, 3, 21, 5, 7);
    DateTimeLocale locale = DateTimeLocale::english();
    locale.shortDateFormat = "dd.mm.yyyy";
    locale.shortTimeFormat = "hh:nn";
    EXPECT_EQ(ModifyTimeText(clock.now(), locale), "03.12.2024  21:05");
}

TEST(AddFolders, FilterSeparatorsBecomeLineBreaksAndBlanksStay) {
    EXPECT_EQ(AddFoldersFilter("*.ppt, *.pps;*.odp"), "*.ppt\n *.pps\n*.odp");
}

TEST_F(ManualListTest, MissingPathsAndLockFiles) {
    EXPECT_FALSE(list.AddManualRow(true, dir.path() + "gone.ppt", false, "", "", "Same File Path"));
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].caption, "Error");
    EXPECT_EQ(prompt.boxes[0].text, "Error, \"" + dir.path() + "gone.ppt\" is not exists!");
    EXPECT_FALSE(list.AddManualRow(true, dir.file("~$deck.ppt"), false, "", "", "Same File Path"));
    EXPECT_EQ(prompt.boxes.size(), 1u);
    EXPECT_TRUE(list.rows().empty());
}

TEST_F(ManualListTest, CommandsActOnTheSelection) {
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt", "d.ppt"}) list.AddManualRow(true, dir.file(name), false, "", "", "r");
    list.AddManualRow(true, dir.path() + "a.ppt", false, "", "", "r");
    auto& rows = list.rows();
    list.InvertSelection();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.selected; }), 4);
    for (auto& row : rows) row.selected = false;
    rows[0].selected = rows[3].selected = true;
    list.Uncheck();
    EXPECT_EQ(list.statusText(), "Total 5 files, 3 selected");
    list.Delete();
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "b.ppt", dir.path() + "c.ppt", dir.path() + "a.ppt"}));
    EXPECT_EQ(list.statusText(), "Total 3 files, 3 selected");
    list.SelectAll();
    list.Uncheck();
    list.Check();
    EXPECT_EQ(list.statusText(), "Total 3 files, 3 selected");
}

TEST_F(ManualListTest, SortByTextWithOneSharedDirectionFlag) {
    list.AddManualRow(true, dir.file("B.ppt", std::string(100, 'x')), false, "", "", "r");
    list.AddManualRow(true, dir.file("a.ppt", std::string(20, 'x')), false, "", "", "r");
    list.AddManualRow(true, dir.file("c.ppt", std::string(3, 'x')), false, "", "", "r");
    list.Sort(4);  // "Size" by text: 100 before 20 before 3
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "B.ppt", dir.path() + "a.ppt", dir.path() + "c.ppt"}));
    list.Sort(0);  // the flag flipped: descending, letter case ignored
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "c.ppt", dir.path() + "B.ppt", dir.path() + "a.ppt"}));
    list.Sort(0);
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "a.ppt", dir.path() + "B.ppt", dir.path() + "c.ppt"}));
}

}  // namespace
}  // namespace pictavo::jobs
