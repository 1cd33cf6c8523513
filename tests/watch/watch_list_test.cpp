/*
 * Tests the watcher.ini watch list and the commands that edit it. The file holds a "record
 * count2=N" header, then six CRLF lines per watch: checked flag, source path, destination rule,
 * filter column, sub-folder Yes/No and format caption. The load tests also cover headerless
 * four-line records, other header forms, a byte order mark and damaged counts. WatchListStore
 * saves only on a change and keeps a file edited since it was read. The dialog tests round-trip
 * destination rules and filter columns through the controls. The command tests add, edit, check
 * and delete rows and persist each change through the store.
 */
#include "watch/watch_commands.h"
#include "watch/watcher_ini.h"

#include "support/fake_ui_host.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::watch {
namespace {

using ::testing::ElementsAre;
using test::TempDir;

using Columns = std::vector<std::string>;

// Prepends "[x]" or "[ ]" to each row's columns, so one expected vector shows the checked flag and
// every column together.
std::vector<Columns> loaded(const std::vector<std::string>& lines) {
    WatchList list;
    LoadWatchListLines(lines, list);
    std::vector<Columns> rows;
    for (const auto& row : list.rows()) {
        Columns columns = row.columns();
        columns.insert(columns.begin(), row.checked ? "[x]" : "[ ]");
        rows.push_back(columns);
    }
    return rows;
}

TEST(WatcherIni, SavesTheExactFormatAndReadsItBack) {
    TempDir dir;
    std::string ini = dir.path() + "watcher.ini";
    WatchList list;
    SaveWatchList(ini, list);
    // An empty list still writes the header, with a count of 0.
    EXPECT_EQ(test::readFile(ini), "record count2=0\r\n");
    LoadWatchList(ini, list);
    EXPECT_TRUE(list.empty());

    list.AddWatchRow({.checked = true,
                      .sourcePath = "/in",
                      .destination = jobs::ParseDestinationRule("Same File Path"),
                      .fileFilter = {"*.ppt", "old;bak"},
                      .includeSubFolders = true,
                      .destinationFormat = "JPG Format (*.jpg)"});
    // "0" gives an unchecked row, and "maybe" reads as no sub-folders, which is saved back as
    // "No".
    list.AddWatchRow(ParseWatchRecord(std::vector<std::string>{"0", "/in2", "/out", "*.pptx", "maybe", ""}));
    // Status is not stored; reloaded rows show "idle" in their last column.
    list.setStatus(0, {WatchState::Watching});
    SaveWatchList(ini, list);
    // Exclude words are saved wrapped in "<-" and "->" before the filter, and split apart again on
    // load.
    EXPECT_EQ(test::readFile(ini),
              "record count2=2\r\n"
              "1\r\n/in\r\nSame File Path\r\n<-old;bak->*.ppt\r\nYes\r\nJPG Format (*.jpg)\r\n"
              "0\r\n/in2\r\n/out\r\n*.pptx\r\nNo\r\n\r\n");

    WatchList again;
    LoadWatchList(ini, again);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].columns(), (Columns{"/in", "Same File Path", "<-old;bak->*.ppt", "Yes", "JPG Format (*.jpg)", "idle"}));
    EXPECT_EQ(again[0].fileFilter.filter, "*.ppt");
    EXPECT_EQ(again[0].fileFilter.excludeWords, "old;bak");
    EXPECT_FALSE(again[1].checked);

    // A state folder that cannot be written is no error; the old file stays.
    SaveWatchList(dir.path() + "missing/watcher.ini", list);
    // Loading a file that does not exist leaves the list as it was instead of clearing it.
    LoadWatchList(dir.path() + "absent.ini", again);
    EXPECT_EQ(again.size(), 2u);
}

TEST(WatcherIni, AByteOrderMarkIsNotPartOfTheHeader) {
    TempDir dir;
    // A UTF-8 byte order mark sits before the header and must be skipped for the count to parse.
    const std::string ini = dir.file("watcher.ini", "\xEF\xBB\xBFrecord count2=1\r\n1\r\n/in\r\n/out\r\n*.ppt\r\nYes\r\nJPG\r\n");
    WatchList list;
    LoadWatchList(ini, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].checked);
    EXPECT_EQ(list[0].columns(), (Columns{"/in", "/out", "*.ppt", "Yes", "JPG", "idle"}));

    // Read through the store, the same watches are no change: nothing is written back.
    WatchListStore store(ini);
    WatchList stored;
    store.load(stored);
    // The store compares against what it read, so an unchanged list is not rewritten and the mark
    // stays in the file.
    EXPECT_EQ(store.save(stored), WatchListStore::Saved::Unchanged);
    EXPECT_TRUE(test::readFile(ini).starts_with("\xEF\xBB\xBF"));
}

TEST(WatcherIni, TheStoreNeverWritesOverAFileChangedSinceItWasRead) {
    TempDir dir;
    const std::string ini = dir.path() + "watcher.ini";
    WatchListStore store(ini);
    WatchList list;
    store.load(list);  // no file yet
    list.AddWatchRow({.checked = true,
                      .sourcePath = "/in",
                      .destination = jobs::ParseDestinationRule("/out"),
                      .fileFilter = {"*.ppt", ""},
                      .destinationFormat = "JPG"});
    // The first save writes, and a second save of the same list is Unchanged.
    EXPECT_EQ(store.save(list), WatchListStore::Saved::Written);
    EXPECT_EQ(store.save(list), WatchListStore::Saved::Unchanged);

    const std::string handEdit = "record count2=0\n";
    test::writeFile(ini, handEdit);
    int told = 0;
    store.keptNewerFile = [&] { ++told; };
    list.setChecked(0, false);
    // The file changed on disk after it was read. The save returns KeptNewerFile, leaves the hand
    // edit in place and calls keptNewerFile exactly once.
    EXPECT_EQ(store.save(list), WatchListStore::Saved::KeptNewerFile);
    EXPECT_EQ(test::readFile(ini), handEdit);
    EXPECT_EQ(told, 1);

    // Once read again, the run's changes go over what it read.
    auto again = store.reread();
    // reread() returns the list now on disk, which is empty for a count of 0. After it, saves
    // overwrite the file again without calling the callback.
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(store.save(list), WatchListStore::Saved::Written);
    EXPECT_EQ(store.save(list), WatchListStore::Saved::Unchanged);
    EXPECT_EQ(told, 1);
}

TEST(WatcherIni, FilterColumnRoundTripsAndOlderFormsRead) {
    struct Case {
        WatchFilter values;
        std::string column;
    };
    // The column parse strips a leading "<-" and takes the exclude words up to the first "->". So
    // "a<-b" keeps its inner arrow, and the filter "x->y.ppt" keeps its "->" because an earlier
    // arrow ends the words.
    const Case cases[] = {
        {{"*.ppt;*.pptx;*.pps", ""}, "*.ppt;*.pptx;*.pps"},
        {{"*.ppt", "old;bak"}, "<-old;bak->*.ppt"},
        {{"deck (1).pptx", "a<-b"}, "<-a<-b->deck (1).pptx"},
        {{"x->y.ppt", "w"}, "<-w->x->y.ppt"},
        {{"", "w"}, "<-w->"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileFilterColumn(c.values), c.column);
        EXPECT_EQ(ParseFileFilterColumn(c.column), c.values) << c.column;
    }
    // Either arrow missing: no exclude words; the filter is what follows the first "->".
    EXPECT_EQ(ParseFileFilterColumn("<-old*.ppt"), (WatchFilter{"<-old*.ppt", ""}));
    EXPECT_EQ(ParseFileFilterColumn("old->*.ppt"), (WatchFilter{"*.ppt", ""}));
}

TEST(WatcherIni, HeaderFormsAndRecordsOfOlderLengths) {
    // Three records in the oldest four-line form, with no header. Such rows get sub-folders "No"
    // and an empty format caption.
    std::vector<std::string> twelve = {"1", "/a", "Same File Path", "*.ppt",  //
                                       "0", "/b", "/out", "<-x->*.pps",       //
                                       "1", "/c", "/c-out", "*.pot"};
    Columns a4 = {"[x]", "/a", "Same File Path", "*.ppt", "No", "", "idle"};
    Columns b4 = {"[ ]", "/b", "/out", "<-x->*.pps", "No", "", "idle"};
    Columns c4 = {"[x]", "/c", "/c-out", "*.pot", "No", "", "idle"};

    EXPECT_THAT(loaded({twelve.begin(), twelve.begin() + 8}), ElementsAre(a4, b4));
    EXPECT_THAT(loaded(twelve), ElementsAre(a4, b4, c4));

    std::vector<std::string> withTwo = twelve;
    // The header matches regardless of case, and "count2" means six-line records. Row one takes
    // "0" as its sub-folder value (No) and "/b" as its format. Row two's checked line is "/out",
    // so it is unchecked, and "/c-out" reads as No.
    withTwo.insert(withTwo.begin(), "Record COUNT2=2");
    EXPECT_THAT(loaded(withTwo), ElementsAre(Columns{"[x]", "/a", "Same File Path", "*.ppt", "No", "/b", "idle"},
                                             Columns{"[ ]", "<-x->*.pps", "1", "/c", "No", "*.pot", "idle"}));
    std::vector<std::string> withThree = twelve;
    // "count=" without the 2 keeps the four-line form, so all three rows load as before.
    withThree.insert(withThree.begin(), "record count=3");
    EXPECT_THAT(loaded(withThree), ElementsAre(a4, b4, c4));
}

TEST(WatcherIni, DamagedFilesGiveWhatCanBeRead) {
    std::vector<std::string> record = {"1", "/a", "Same File Path", "*.ppt", "Yes", "JPG"};
    Columns row = {"[x]", "/a", "Same File Path", "*.ppt", "Yes", "JPG", "idle"};
    auto with = [&](const std::string& header) {
        std::vector<std::string> lines = record;
        lines.insert(lines.begin(), header);
        return lines;
    };
    EXPECT_THAT(loaded({}), ElementsAre());
    // A count that is not a non-negative number gives no rows.
    EXPECT_THAT(loaded(with("record count2=two")), ElementsAre());
    EXPECT_THAT(loaded(with("record count2=")), ElementsAre());
    EXPECT_THAT(loaded(with("record count2=-1")), ElementsAre());
    EXPECT_THAT(loaded(with("record count2=1")), ElementsAre(row));
    // More records announced than there are lines: the whole records that are there.
    EXPECT_THAT(loaded(with("record count2=40")), ElementsAre(row));
}

TEST(WatchDialog, RulesRoundTripThroughTheControls) {
    for (const std::string rule : {"Same File Path", "/out", "[With Same File Tree]/out[Specified File]*mmddyy",
                                   "Same File Path[Specified File]mmddyy*", "/out[Specified File]\"dir1\"\\yyyy\\*"}) {
        WatchDialogValues values;
        // Each rule is split into the destination controls and rebuilt, and the rebuilt text must
        // match the original exactly.
        ShowDestination(jobs::ParseDestinationRule(rule), values.destination);
        EXPECT_EQ(BuildDestinationRule(values), rule);
    }
    WatchDialogValues values;
    ShowDestination(jobs::ParseDestinationRule("[With Same File Tree]/out[Specified File]*mmddyy"), values.destination);
    EXPECT_FALSE(values.destination.sameFilePath);
    EXPECT_TRUE(values.destination.sameTree);
    EXPECT_EQ(values.destination.folder, "/out");
    EXPECT_EQ(values.destination.pattern, "*mmddyy");
    // "Same File Path" leaves the other destination controls as they were.
    ShowDestination(jobs::ParseDestinationRule("Same File Path"), values.destination);
    EXPECT_TRUE(values.destination.sameFilePath);
    EXPECT_EQ(values.destination.folder, "/out");
    EXPECT_EQ(values.destination.pattern, "*");
}

TEST(WatchDialog, OkChecksBothPaths) {
    test::FakeUserPrompt prompt;
    WatchDialogValues values;
    values.destination.sameFilePath = false;
    values.destination.pattern = "*mmddyy";
    // Both checks run even after the first failure, giving two boxes in the order source,
    // destination.
    EXPECT_FALSE(ValidateWatchDialog(values, prompt));
    ASSERT_EQ(prompt.boxes.size(), 2u);
    EXPECT_EQ(prompt.boxes[0].text, "Source File Path can not be empty!");
    EXPECT_EQ(prompt.boxes[1].text, "Destination File Path can not be empty!");
    values.sourcePath = "/in";
    // With Same File Path on, an empty destination folder is accepted.
    values.destination.sameFilePath = true;
    EXPECT_TRUE(ValidateWatchDialog(values, prompt));
}

TEST(WatchCommands, TheEditDialogAndTheWatchReadTheSubFolderColumnAlike) {
    // Only "Yes" includes sub-folders; the column shows, and watcher.ini keeps, what the watch does.
    const std::pair<std::string, bool> cases[] = {
        {"Yes", true}, {"No", false}, {"maybe", false}, {"", false}, {"yes", false}};
    for (const auto& [stored, included] : cases) {
        WatchList list;
        list.AddWatchRow(ParseWatchRecord(std::vector<std::string>{"1", "/in", "/out", "*.ppt", stored, "JPG"}));
        WatchDialogValues values;
        // Starting from the opposite value proves that FillWatchDialog really overwrote it.
        values.includeSubFolders = !included;
        FillWatchDialog(list[0], {"JPG"}, values);
        EXPECT_EQ(values.includeSubFolders, included) << stored;
        EXPECT_EQ(list[0].includeSubFolders, included) << stored;
        // Index 5 is the sub-folder line: the header at 0, then checked, source, destination and
        // filter.
        EXPECT_EQ(WatchListLines(list).at(5), included ? "Yes" : "No") << stored;
    }
}

TEST(WatchCommands, AddEditCheckAndDelete) {
    TempDir dir;
    std::string ini = dir.path() + "watcher.ini";
    WatchListStore store(ini);
    test::FakeUserPrompt prompt;
    WatchList list;
    WatchDialogValues values;
    values.sourcePath = "/in";
    values.fileFilter = "*.ppt";
    values.excludeWords = "old;bak";
    values.formatCaption = "JPG";
    // AddWatch returns the index of the new row, 0 for the first one.
    EXPECT_EQ(AddWatch(list, values, store), 0u);
    values.sourcePath = "/in2";
    values.excludeWords.clear();
    values.includeSubFolders = true;
    // The new row's index, for the view to select it.
    EXPECT_EQ(AddWatch(list, values, store), 1u);
    EXPECT_TRUE(list[1].checked);
    EXPECT_EQ(list[1].subFolderText(), "Yes");

    // Edit the first row: the dialog shows its parts; a caption we do not know selects nothing.
    ASSERT_TRUE(BeginEditWatch(list, 0, prompt));
    // Index 2 is past the two rows, so the edit is refused.
    EXPECT_FALSE(BeginEditWatch(list, 2, prompt));
    FillWatchDialog(list[0], {"BMP"}, values);
    EXPECT_EQ(values.fileFilter, "*.ppt");
    EXPECT_EQ(values.excludeWords, "old;bak");
    EXPECT_FALSE(values.includeSubFolders);
    // "JPG" is not among the offered captions {"BMP"}, so the caption is left empty.
    EXPECT_EQ(values.formatCaption, "");
    list[0].checked = false;
    values.sourcePath = "/edited";
    // EndEditWatch writes the dialog values into row 0, while the checked flag set directly on the
    // row stays false.
    EndEditWatch(list, 0, values, store);
    EXPECT_EQ(list[0].columns(), (Columns{"/edited", "Same File Path", "<-old;bak->*.ppt", "No", "", "idle"}));
    EXPECT_FALSE(list[0].checked);

    // A row that is not idle is refused and left alone.
    list.setStatus(0, {WatchState::Watching});
    EXPECT_FALSE(BeginEditWatch(list, 0, prompt));
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, "Error, Before you edit this folder watcher, you must stop this folder watcher");

    std::vector<std::size_t> told;
    list.changed = [&](std::size_t index) { told.push_back(index); };
    CheckWatches(list, {0, 1}, true, store);
    EXPECT_TRUE(list[0].checked && list[1].checked);
    CheckWatches(list, {1}, false, store);
    EXPECT_TRUE(list[0].checked);
    EXPECT_FALSE(list[1].checked);
    // changed fires once for each given index, even for row 1, which was already checked. That
    // gives 0, 1 and then 1 for the uncheck.
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 1, 1}));
    WatchList checkedStored;
    // The store saved the uncheck, so a fresh load sees row 1 unchecked.
    LoadWatchList(ini, checkedStored);
    ASSERT_EQ(checkedStored.size(), 2u);
    EXPECT_FALSE(checkedStored[1].checked);

    // Deleting row 1 also saves the list, leaving only the edited row in the file.
    DeleteWatches(list, {1}, store);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sourcePath, "/edited");
    WatchList stored;
    LoadWatchList(ini, stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].sourcePath, "/edited");
}

}  // namespace
}  // namespace pictavo::watch
