/*
 * Tests the manual list model: adding file and folder rows, the texts its columns show, commands
 * over a set of row indices, and sorting. The fixture gives the list a type namer returning "kind
 * of " plus the path's last three characters and a time formatter returning one fixed text, so
 * every column can be compared exactly. The list calls its changed callback after edits, and
 * statusText counts all rows and the checked ones.
 */
#include "jobs/manual_list.h"

#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace pictavo::jobs {
namespace {

using test::FakeUserPrompt;
using test::TempDir;

struct ManualListTest : ::testing::Test {
    TempDir dir;
    FakeUserPrompt prompt;
    // substr(size - 3) needs paths of at least three characters; every path here ends in an
    // extension.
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
    std::vector<std::size_t> told;
    list.changed = [&](std::size_t index) { told.push_back(index); };
    // The first argument is the checked flag; the second row below is added unchecked.
    EXPECT_EQ(list.AddManualRow(true, file, {true, {"*.ppt"}, "old"}, {}), std::optional<std::size_t>(0));
    EXPECT_EQ(list.AddManualRow(false, folder, {true, {"*.ppt", "*.pps"}, "old;tmp"}, ParseDestinationRule("/out")),
              std::optional<std::size_t>(1));
    // The index of the new row, for the view to select it.
    EXPECT_EQ(list.AddManualRow(true, folder, {false, {"*.ppt"}, ""}, ParseDestinationRule("/out")),
              std::optional<std::size_t>(2));
    // changed is told 1, 2, 3 after the adds that return 0, 1, 2: the row count after each add.
    EXPECT_EQ(told, (std::vector<std::size_t>{1, 2, 3}));
    const auto& rows = list.rows();
    // In the first row, "Same File Path" is what an empty destination shows and "5" is the byte
    // count of "12345".
    ASSERT_EQ(rows.size(), 3u);
    // A file row is not searched: its folder options are dropped and its "Sub-Folder" is empty.
    EXPECT_EQ(rows[0].columns(),
              (std::vector<std::string>{file, "Same File Path", "", "kind of ppt", "5", "12/13/2024  09:05"}));
    EXPECT_TRUE(rows[0].folder.masks.empty());
    // Masks are joined by line breaks and exclude words sit between "<-" and "->"; the folder
    // row's size stays empty.
    EXPECT_EQ(rows[1].subFolderText(), "Convert(*.ppt\n*.pps)<-old;tmp->");
    EXPECT_EQ(rows[1].convertToText(), "/out");
    EXPECT_FALSE(rows[1].checked);
    EXPECT_EQ(rows[1].size, "");
    // No exclude words, so no arrows.
    EXPECT_EQ(rows[2].subFolderText(), "No Convert(*.ppt)");
    // The counts are those of the rows there are, checked or not.
    EXPECT_EQ(list.statusText(), "Total 3 files, 2 selected");
}

TEST(ModifyTime, ShortDateTwoSpacesAndTimeWithoutSeconds) {
    test::FixedClock clock(2024, 12, 3, 21, 5, 7);
    DateTimeLocale locale = DateTimeLocale::english();
    locale.shortDateFormat = "dd.mm.yyyy";
    locale.shortTimeFormat = "hh:nn";
    // The seconds (07) are dropped; "nn" gives the minutes.
    EXPECT_EQ(ModifyTimeText(clock.now(), locale), "03.12.2024  21:05");
}

TEST(AddFolders, FilterSeparatorsBecomeLineBreaksAndBlanksStay) {
    // Both ',' and ';' become a line break, and the space after the comma stays at the start of
    // the next mask.
    EXPECT_EQ(AddFoldersFilter("*.ppt, *.pps;*.odp"), "*.ppt\n *.pps\n*.odp");
}

TEST(FolderOptionsText, ConvertWordFilterInParenthesesAndExcludeWordsBetweenArrows) {
    struct Case {
        FolderOptions options;
        std::string text;
    };
    // The parts are joined as they are: parentheses and arrows inside a mask or the words are
    // kept, and no masks give "Convert()".
    const Case cases[] = {
        {{true, {"*.ppt"}, ""}, "Convert(*.ppt)"},
        {{false, {"*.ppt", " *.pps"}, "old;tmp"}, "No Convert(*.ppt\n *.pps)<-old;tmp->"},
        {{false, {"deck (1).pptx"}, ""}, "No Convert(deck (1).pptx)"},
        {{true, {"deck (1).pptx"}, "draft (old)"}, "Convert(deck (1).pptx)<-draft (old)->"},
        {{false, {"[1] a->b).ppt"}, "x"}, "No Convert([1] a->b).ppt)<-x->"},
        {{false, {"a)<-b"}, ""}, "No Convert(a)<-b)"},
        {{true, {}, ""}, "Convert()"},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderOptionsText(c.options), c.text);
}

TEST_F(ManualListTest, MissingPathsAndLockFiles) {
    // A path that does not exist gives an Error box and no index.
    EXPECT_FALSE(list.AddManualRow(true, dir.path() + "gone.ppt", {}, {}));
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].caption, "Error");
    EXPECT_EQ(prompt.boxes[0].text, "Error, \"" + dir.path() + "gone.ppt\" is not exists!");
    // A "~$" lock file is refused without a box.
    EXPECT_FALSE(list.AddManualRow(true, dir.file("~$deck.ppt"), {}, {}));
    EXPECT_EQ(prompt.boxes.size(), 1u);
    EXPECT_TRUE(list.rows().empty());
}

TEST_F(ManualListTest, CommandsActOnTheGivenRows) {
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt", "d.ppt"}) list.AddManualRow(true, dir.file(name), {}, ParseDestinationRule("r"));
    // The same file may be added twice; it becomes a fifth row.
    list.AddManualRow(true, dir.path() + "a.ppt", {}, ParseDestinationRule("r"));
    std::vector<std::size_t> told;
    list.changed = [&](std::size_t index) { told.push_back(index); };
    // changed is told each given index in turn.
    list.Uncheck({0, 3});
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(list.statusText(), "Total 5 files, 3 selected");
    // Rows far apart, given in any order.
    list.Delete({3, 0});
    // Rows 0 and 3 were the two unchecked ones, so after deleting them all three left are checked.
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "b.ppt", dir.path() + "c.ppt", dir.path() + "a.ppt"}));
    EXPECT_EQ(list.statusText(), "Total 3 files, 3 selected");
    list.Uncheck({0, 1, 2});
    EXPECT_EQ(list.statusText(), "Total 3 files, 0 selected");
    list.Check({0, 1, 2});
    EXPECT_EQ(list.statusText(), "Total 3 files, 3 selected");
    // A box ticked in the list counts as well.
    list.setChecked(1, false);
    EXPECT_FALSE(list.rows()[1].checked);
    EXPECT_EQ(list.statusText(), "Total 3 files, 2 selected");
}

TEST_F(ManualListTest, SortByTextWithOneSharedDirectionFlag) {
    // Each Sort call flips one direction flag shared by all columns, starting ascending, and
    // compares the shown texts.
    list.AddManualRow(true, dir.file("B.ppt", std::string(100, 'x')), {}, ParseDestinationRule("r"));
    list.AddManualRow(true, dir.file("a.ppt", std::string(20, 'x')), {}, ParseDestinationRule("r"));
    list.AddManualRow(true, dir.file("c.ppt", std::string(3, 'x')), {}, ParseDestinationRule("r"));
    list.Sort(4);  // "Size" by text: 100 before 20 before 3
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "B.ppt", dir.path() + "a.ppt", dir.path() + "c.ppt"}));
    // The flag flipped: descending, letter case ignored. Each new place names the row's old one.
    EXPECT_EQ(list.Sort(0), (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "c.ppt", dir.path() + "B.ppt", dir.path() + "a.ppt"}));
    // A third call flips back to ascending: a, B, c.
    list.Sort(0);
    EXPECT_EQ(paths(), (std::vector<std::string>{dir.path() + "a.ppt", dir.path() + "B.ppt", dir.path() + "c.ppt"}));
}

TEST_F(ManualListTest, SortsByTheRenderedTextsAndTellsTheView) {
    std::string one = dir.folder("one"), two = dir.folder("two");
    list.AddManualRow(true, one, {true, {"*.ppt"}, ""}, ParseDestinationRule("/b"));
    list.AddManualRow(true, two, {false, {"*.ppt"}, ""}, ParseDestinationRule("/A"));
    std::vector<std::size_t> told;
    list.changed = [&](std::size_t index) { told.push_back(index); };
    list.Sort(2);  // "Convert(*.ppt)" before "No Convert(*.ppt)"
    EXPECT_EQ(paths(), (std::vector<std::string>{one, two}));
    // The shared flag makes this second Sort descending, although it is a new column.
    list.Sort(1);  // descending: "/b" before "/A"
    EXPECT_EQ(paths(), (std::vector<std::string>{one, two}));
    // Ascending again, so "/A" comes before "/b", letter case ignored.
    list.Sort(1);
    EXPECT_EQ(paths(), (std::vector<std::string>{two, one}));
    // Each sort tells the view once, with 2, the number of rows.
    EXPECT_EQ(told, (std::vector<std::size_t>{2, 2, 2}));
}

}  // namespace
}  // namespace pictavo::jobs
