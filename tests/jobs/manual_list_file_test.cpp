/*
 * Tests the text form of the manual list. A list written out and parsed back must give the same
 * rows; a damaged row is dropped while the rest are kept; loading a damaged file reports it and
 * copies it beside itself. ParseManualListText returns the rows with damagedLine, which is 0 when
 * nothing was damaged and otherwise the first damaged line counted from 1.
 */
#include "jobs/manual_list_file.h"

#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::jobs {
namespace {

using ::testing::HasSubstr;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Keeps only the paths, so cases compare rows by order and path alone.
std::vector<std::string> pathsOf(const std::vector<ManualListRow>& rows) {
    std::vector<std::string> paths;
    for (const auto& row : rows) paths.push_back(row.path);
    return paths;
}

TEST(ManualListFile, EveryValueComesBackAsTheListHeldIt) {
    ManualListRow file;
    file.checked = false;
    // "=", spaces and a backslash in the value must survive the key=value form.
    file.path = "/home/ann/Decks/Q3 = review \\ draft.pptx";
    file.destination = ParseDestinationRule("/out/[Specified File]*_small");
    file.typeName = "PowerPoint presentation";
    file.size = "12345";
    file.modifyTime = "12/13/2024  09:05";
    ManualListRow folder;
    folder.path = "/home/ann/talks/";
    folder.isFolder = true;
    // In C++ "/out\\n" is a backslash followed by n, not a line break; it must come back unchanged
    // rather than turn into one.
    folder.destination = {.sameFilePath = false, .folder = "/out\\n", .sameTree = true, .pattern = ""};
    // A mask that names one file may hold a line break or a ";"; a backslash stays one.
    folder.folder = {true, {"*.ppt", "a;b\nc\r.pps", "x\\ny"}, "old;tmp"};
    const std::vector<ManualListRow> rows{file, folder};

    const ManualListRead read = ParseManualListText(ManualListText(rows));
    EXPECT_EQ(read.damagedLine, 0u);
    ASSERT_EQ(read.rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.rows[i].checked, rows[i].checked);
        EXPECT_EQ(read.rows[i].isFolder, rows[i].isFolder);
        EXPECT_EQ(read.rows[i].destination, rows[i].destination);
        EXPECT_EQ(read.rows[i].folder, rows[i].folder);
        // columns() holds the texts the list shows, so type name, size and time are checked
        // through it.
        EXPECT_EQ(read.rows[i].columns(), rows[i].columns());
    }
    // An empty list comes back as no rows.
    EXPECT_TRUE(ParseManualListText(ManualListText({})).rows.empty());
}

TEST(ManualListFile, ADamagedRowIsLeftOutAndTheOthersComeBack) {
    const std::string head = "[Pictavo manual list 1]\r\n";
    const std::string a = "[row]\r\npath=/a.ppt\r\n";
    const std::string c = "[row]\r\npath=/c.ppt\r\nfuture key=kept aside\r\n";
    struct Case {
        std::string text;
        std::vector<std::string> paths;
        std::size_t damagedLine;
    };
    const Case cases[] = {
        {head + a + c, {"/a.ppt", "/c.ppt"}, 0},
        {head + a + "[row]\r\nchecked=maybe\r\npath=/b.ppt\r\n" + c, {"/a.ppt", "/c.ppt"}, 5},
        {head + a + "[row]\r\npath=/b\\x.ppt\r\n" + c, {"/a.ppt", "/c.ppt"}, 5},
        {head + a + "[row]\r\npath=/b.ppt\r\nno equals sign\r\n" + c, {"/a.ppt", "/c.ppt"}, 6},
        {head + a + "[row]\r\nchecked=1\r\n" + c, {"/a.ppt", "/c.ppt"}, 4},
        {head + "path=/before-any-row.ppt\r\n" + a, {"/a.ppt"}, 2},
        {head + a + "[row]\r\npath=/cut off\\", {"/a.ppt"}, 5},
        {"record count2=1\r\n" + a, {}, 1},
        {"", {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const ManualListRead read = ParseManualListText(k.text);
        EXPECT_EQ(pathsOf(read.rows), k.paths);
        EXPECT_EQ(read.damagedLine, k.damagedLine);
    }
}

TEST(ManualListFile, ADamagedFileIsToldAndKeptBesideItself) {
    TempDir dir;
    std::vector<std::string> told;
    auto tell = [&](const std::string& message) { told.push_back(message); };
    // A missing file is not damage: no rows and nothing reported.
    EXPECT_TRUE(LoadManualList(dir.path() + "missing.ini", tell).empty());
    EXPECT_TRUE(told.empty());

    const std::string path = dir.path() + std::string(ManualListFileName);
    ManualListRow row;
    row.path = "/in/a.ppt";
    SaveManualList(path, {row});
    EXPECT_EQ(pathsOf(LoadManualList(path, tell)), std::vector<std::string>{"/in/a.ppt"});
    EXPECT_TRUE(told.empty());

    const std::string damaged = readFile(path) + "[row]\r\npath\r\n";
    writeFile(path, damaged);
    EXPECT_EQ(pathsOf(LoadManualList(path, tell)), std::vector<std::string>{"/in/a.ppt"});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], HasSubstr(path + " could not be read whole (line 16)"));
    EXPECT_THAT(told[0], HasSubstr(path + ".broken"));
    // The copy holds the damaged text byte for byte.
    EXPECT_EQ(readFile(path + ".broken"), damaged);
    EXPECT_EQ(readFile(path), damaged) << "the file itself is left to the next save";
}

}  // namespace
}  // namespace pictavo::jobs
