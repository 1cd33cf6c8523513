/*
 * Tests the batch runner of the manual list through JobsFixture, which provides a working folder,
 * a state folder, an engine that records each call, the log, a prompt with scripted answers, the
 * status the runner updates, and a message pump. Each test adds rows to the list, runs RunBatch,
 * ConvertOneFile or RunConvertCommand, and checks what reached the engine. It also checks the log
 * lines and error.log, the status texts and progress, and the message boxes. Some tests put a
 * DiscoveryFileFinder or a reordering finder in place of the default finder, to check how folders
 * are searched and how shards split one folder's files across machines.
 */
#include "jobs/discovery_file_finder.h"
#include "support/jobs_fixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <filesystem>

namespace pictavo::jobs {
namespace {

namespace fs = std::filesystem;
using test::readFile;

using BatchTest = test::JobsFixture;

TEST_F(BatchTest, OneFileSucceedsAndOneFailsWithTheirLines) {
    std::string good = work.file("talks/good.ppt");
    std::string bad = work.file("talks/fail.ppt");
    ASSERT_TRUE(list.AddManualRow(true, good, {}, {}));
    ASSERT_TRUE(list.AddManualRow(true, bad, {}, {}));
    EXPECT_TRUE(runner.RunBatch());
    // Day log lines start with the time 09:05:07. A success line follows after eight spaces, and
    // an error line repeats its error list entry after three.
    EXPECT_EQ(log.DayLog()[0], "09:05:07        successfully convert " + good + " to " + work.path() + "talks/good.jpg");
    EXPECT_EQ(log.ErrorList(),
              std::vector<std::string>{"Error, Can not convert " + bad + "! Error Reason is broken deck"});
    EXPECT_EQ(log.DayLog()[1], "09:05:07   " + log.ErrorList()[0]);
    ASSERT_EQ(engine.calls.size(), 2u);
    EXPECT_EQ(engine.calls[0].formatCode, "17");
    // The default call passes format code 17 and an options block of CRLF lines. The image
    // defaults reach the engine as width -100, quality 100 and kept aspect; -100 is 100 percent
    // under the negative-percent rule of the next test.
    EXPECT_EQ(engine.calls[0].options, "\r\ntextdelimit=-1\r\n\r\n");
    EXPECT_EQ(engine.image.width, -100);
    EXPECT_EQ(engine.image.quality, 100);
    EXPECT_TRUE(engine.image.keepAspect);
    EXPECT_TRUE(fs::exists(good));
    // progress returns to 0 after the batch, while progressMax keeps 2, one per file handed over.
    EXPECT_EQ(env.status.progress, 0);
    EXPECT_EQ(env.status.progressMax, 2);
}

TEST_F(BatchTest, ImageSizesReachTheConverterEachInItsOwnUnit) {
    // Percent travels as a negative size; each side reads its own unit flag.
    const struct {
        ImageOptions image;
        int width, height;
    } cases[] = {
        {{.width = 800, .height = 50, .widthPercent = false, .heightPercent = true, .keepAspectRatio = false}, 800, -50},
        {{.width = 50, .height = 800, .widthPercent = true, .heightPercent = false, .keepAspectRatio = false}, -50, 800},
    };
    const std::string deck = work.file("a.ppt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        options.image = c.image;
        list.AddManualRow(true, deck, {}, {});
        EXPECT_TRUE(runner.RunBatch());
        EXPECT_EQ(engine.image.width, c.width);
        EXPECT_EQ(engine.image.height, c.height);
        EXPECT_EQ(engine.image.widthInPercent, c.image.widthPercent);
        EXPECT_EQ(engine.image.heightInPercent, c.image.heightPercent);
        EXPECT_FALSE(engine.image.keepAspect);
    }
}

TEST_F(BatchTest, ErrorFreeBatchLeavesEarlierErrorLogAndEmptiesTheList) {
    // error.log starts with an older line, and one error is logged in this run before the batch.
    state.file("error.log", "Error, earlier\r\n");
    log.LogError("Error, earlier in this run");
    list.AddManualRow(true, work.file("a.ppt"), {}, {});
    EXPECT_TRUE(runner.RunBatch());
    EXPECT_TRUE(log.ErrorList().empty());
    // The error-free batch empties the error list; error.log then holds only this run's earlier
    // line, not the file's older one.
    EXPECT_EQ(readFile(state.path() + "error.log"), "Error, earlier in this run\r\n");
    // The day log file 13.log starts with the time stamp.
    EXPECT_EQ(readFile(state.path() + "13.log").substr(0, 8), "09:05:07");
}

TEST_F(BatchTest, FolderRowsSearchSkipLockFilesAndExcludedAndKeepSubFolders) {
    work.file("in/a.ppt");
    work.file("in/~$a.ppt");
    work.file("in/sub/b.PPT");
    work.file("in/sub/old-c.ppt");
    work.file("in/notes.txt");
    std::string out = work.path() + "out";
    // The first row has subfolders on, mask *.ppt and exclude word old-. It finds in/a.ppt and
    // sub/b.PPT, so the mask matches the upper-case extension. The lock file ~$a.ppt, old-c.ppt
    // and notes.txt are left out, and the unchecked second row adds nothing.
    list.AddManualRow(true, work.path() + "in", {true, {"*.ppt"}, "old-"}, ParseDestinationRule(out));
    list.AddManualRow(false, work.path() + "in/sub", {false, {"*.ppt"}, ""}, ParseDestinationRule(out));
    EXPECT_TRUE(runner.RunBatch());
    EXPECT_EQ(sources(), (std::vector<std::string>{work.path() + "in/a.ppt", work.path() + "in/sub/b.PPT"}));
    // The destination keeps the subfolder under out, giving out/sub/b.jpg.
    EXPECT_EQ(engine.calls[1].destination, out + "/sub/b.jpg");
    EXPECT_TRUE(log.ErrorList().empty());
    EXPECT_EQ(env.status.progressMax, 2);
}

TEST_F(BatchTest, StatusTextsAndProgressCountTheFilesOfAllCheckedRows) {
    std::string a = work.file("a.ppt");
    work.file("in/b-skipme.ppt");  // excluded: not counted
    work.file("in/b.ppt");
    work.file("in/c.ppt");
    work.file("two/d.ppt");
    work.file("two/e.ppt");
    list.AddManualRow(true, a, {}, {});
    list.AddManualRow(false, work.file("skipped.ppt"), {}, {});
    list.AddManualRow(true, work.path() + "in", {false, {"*.ppt"}, "skipme"}, {});
    list.AddManualRow(true, work.path() + "two", {false, {"*.ppt"}, ""}, {});
    std::vector<std::string> shown;
    // Keeps one line per distinct panel text, prefixed with the progress at that moment. substr(2)
    // drops the one-digit progress and its space, which holds while progress stays below 10.
    env.status.changed = [&] {
        if (env.status.manualPanel.empty()) return;
        std::string line = std::to_string(env.status.progress) + " " + env.status.manualPanel;
        if (shown.empty() || shown.back().substr(2) != env.status.manualPanel) shown.push_back(line);
    };
    int maxDuringBatch = -1;
    // Records progressMax while a file converts. It must already be 5: a.ppt, plus b and c
    // (b-skipme is excluded), plus d and e; the unchecked row counts nothing.
    engine.during = [&] { maxDuringBatch = env.status.progressMax; };
    EXPECT_TRUE(runner.RunBatch());
    const std::string w = work.path();
    // The bar counts the files handed over before the one under way, of all rows: the folders
    // were searched before the first conversion. Unchecked rows count for nothing.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "0 Starting the office...",
                         "0 (1/5) Converting " + a + " to " + w + "a.jpg",
                         "1 Converting Folder \"" + w + "in\" (No.1 File: " + w + "in/b.ppt to " + w + "in/b.jpg)",
                         "2 Converting Folder \"" + w + "in\" (No.2 File: " + w + "in/c.ppt to " + w + "in/c.jpg)",
                         "3 Converting Folder \"" + w + "two\" (No.1 File: " + w + "two/d.ppt to " + w + "two/d.jpg)",
                         "4 Converting Folder \"" + w + "two\" (No.2 File: " + w + "two/e.ppt to " + w + "two/e.jpg)",
                     }));
    EXPECT_EQ(maxDuringBatch, 5);
    // After the batch, progress and the panel text are reset.
    EXPECT_EQ(env.status.progress, 0);
    EXPECT_EQ(env.status.manualPanel, "");
}

TEST_F(BatchTest, AddFoldersRowWithTheDefaultFilterFindsItsFiles) {
    for (const char* name : {"in/a.ppt", "in/c.pps", "in/sub/b.pptx", "in/d.txt"}) work.file(name);
    // The filter is split at semicolons into three masks, shown one per line in the Sub Folder
    // column. A runner with a DiscoveryFileFinder then finds the files in the folder and its
    // subfolder, leaving out d.txt.
    ASSERT_TRUE(list.AddManualRow(true, work.path() + "in", AddFoldersOptions("*.ppt;*.pptx;*.pps", ""), {}));
    EXPECT_EQ(list.rows()[0].subFolderText(), "Convert(*.ppt\n*.pptx\n*.pps)");
    DiscoveryFileFinder discovery(&pump);
    BatchRunner discoveryRunner(env, list, discovery);
    EXPECT_TRUE(discoveryRunner.RunBatch());
    auto found = sources();
    std::sort(found.begin(), found.end());  // within a folder, in the order the system lists it
    EXPECT_EQ(found, (std::vector<std::string>{work.path() + "in/a.ppt", work.path() + "in/c.pps",
                                               work.path() + "in/sub/b.pptx"}));
    EXPECT_TRUE(log.ErrorList().empty());
}

TEST_F(BatchTest, NamesThatLookLikeTheColumnTextsMarkersConvert) {
    // An existing file's name is its row's one mask, whatever it holds; it must reach the finder whole.
    const std::vector<std::string> names{"deck (1).pptx", "deck [1].pptx", "a;b.pptx", "line\nbreak.pptx",
                                         "x)<-y->.pptx"};
    for (const auto& name : names) {
        std::string source = work.file("talks/" + name);
        // ParseSourceArgument splits each path into its folder and masks. The row must convert
        // exactly that file: not "deck 1.pptx", which the brackets would match as a character
        // class, and not "a", which a split at the semicolon would give.
        SourceArgument argument = ParseSourceArgument(source);
        ASSERT_TRUE(list.AddManualRow(true, argument.folder, {false, argument.masks, ""}, {}));
    }
    work.file("talks/deck 1.pptx");
    work.file("talks/a");
    DiscoveryFileFinder discovery(&pump);
    BatchRunner discoveryRunner(env, list, discovery);
    EXPECT_TRUE(discoveryRunner.RunBatch());
    std::vector<std::string> expected;
    for (const auto& name : names) expected.push_back(work.path() + "talks/" + name);
    EXPECT_EQ(sources(), expected);
    // The destination keeps the parentheses of the name and changes only the extension.
    EXPECT_EQ(engine.calls[0].destination, work.path() + "talks/deck (1).jpg");
    EXPECT_TRUE(log.ErrorList().empty()) << log.ErrorList()[0];
}

TEST_F(BatchTest, FolderWithoutMatchesLogsCanNotFindFiles) {
    std::string folder = work.folder("empty");
    list.AddManualRow(true, work.path() + "empty", {false, {"*.pps"}, ""}, {});
    runner.RunBatch();
    // The error names the folder path and the mask joined directly, then the quoted reason.
    EXPECT_EQ(log.ErrorList(), std::vector<std::string>{"Error, Can not convert " + work.path() +
                                                        "empty*.pps! Error Reason is \"can not find files\""});
    (void)folder;
}

/// The real finder, reporting a search's files in an order of its own, as the file system of
/// another machine may list one folder.
class ReorderingFinder : public FileFinder {
public:
    ReorderingFinder(FileFinder& real, int turn) : real_(real), turn_(turn) {}
    // Collects the real finder's whole result first. On odd turns it reverses the list, then
    // rotates it left by turn mod count: at turn 1, [a,b,c] becomes [c,b,a] and then [b,a,c]. It
    // reports the files one by one, stops when the callback sets stop, and returns the real
    // finder's count.
    int Find(const FolderSearch& search, const std::function<void(const std::string&, bool&)>& found) override {
        std::vector<std::string> files;
        const int count = real_.Find(search, [&](const std::string& file, bool&) { files.push_back(file); });
        if (turn_ % 2) std::reverse(files.begin(), files.end());
        if (!files.empty()) std::rotate(files.begin(), files.begin() + turn_ % files.size(), files.end());
        bool stop = false;
        for (const auto& file : files) {
            found(file, stop);
            if (stop) break;
        }
        return count;
    }
    // Exclude-word matching is passed on unchanged.
    bool MatchesExcludeWords(const std::string& text, const std::string& words) override {
        return real_.MatchesExcludeWords(text, words);
    }

private:
    FileFinder& real_;
    int turn_;
};

TEST_F(BatchTest, ShardsConvertEveryFileOnceWhateverOrderTheirMachinesListFoldersIn) {
    for (const char* name : {"in/b.ppt", "in/A.ppt", "in/c.ppt", "in/g.ppt", "in/sub/d.ppt", "in/sub/e.ppt",
                             "in/sub/h.ppt", "in/~$b.ppt", "in/old-f.ppt"})
        work.file(name);
    // Subfolders on, with old- excluded, so old-f.ppt and the lock file ~$b.ppt are never
    // numbered.
    list.AddManualRow(true, work.path() + "in", {true, {"*.ppt"}, "old-"}, {});
    const std::string in = work.path() + "in/";
    // Numbered in byte order after the lock file and the excluded file are left out.
    const std::vector<std::vector<std::string>> shares = {
        {in + "A.ppt", in + "g.ppt", in + "sub/h.ppt"},
        {in + "b.ppt", in + "sub/d.ppt"},
        {in + "c.ppt", in + "sub/e.ppt"},
    };
    for (int k = 0; k < 3; ++k) {
        engine.calls.clear();
        // Each machine's finder lists the folder in a different order for turn k, yet the share is
        // the same, so the split never depends on the listing order.
        ReorderingFinder listing(finder, k);
        BatchRunner machine(env, list, listing);
        machine.shard = Shard{k, 3};
        EXPECT_TRUE(machine.RunBatch());
        EXPECT_EQ(sources(), shares[static_cast<size_t>(k)]) << "share " << k + 1;
        EXPECT_TRUE(log.ErrorList().empty());
    }
}

TEST_F(BatchTest, AShareWithoutFilesSucceedsWithoutTheProgram) {
    work.file("in/a.ppt");
    work.file("in/b.ppt");
    work.folder("empty");
    list.AddManualRow(true, work.path() + "in", {false, {"*.ppt"}, ""}, {});
    // prepareOnFirstFile defers starting the engine to the first file. Two files take numbers 0
    // and 1, so share 2 of 3 has none, and ensureCalls stays 0.
    runner.prepareOnFirstFile = true;
    runner.shard = Shard{2, 3};
    EXPECT_TRUE(runner.RunBatch());
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(engine.ensureCalls, 0);
    EXPECT_TRUE(log.ErrorList().empty());

    // A folder that holds nothing to share is still the error it is without shards.
    list.AddManualRow(true, work.path() + "empty", {false, {"*.ppt"}, ""}, {});
    EXPECT_TRUE(runner.RunBatch());
    EXPECT_EQ(log.ErrorList(), std::vector<std::string>{"Error, Can not convert " + work.path() +
                                                        "empty*.ppt! Error Reason is \"can not find files\""});
    EXPECT_EQ(engine.ensureCalls, 0);
}

TEST_F(BatchTest, HostNotAvailableStopsBeforeAnyRow) {
    engine.hostAvailable = false;
    list.AddManualRow(true, work.file("a.ppt"), {}, {});
    EXPECT_FALSE(runner.RunBatch());
    EXPECT_TRUE(engine.calls.empty());
    ASSERT_EQ(log.ErrorList().size(), 1u);
    EXPECT_TRUE(log.ErrorList()[0].starts_with("Can not load Microsoft PowerPoint"));

    // A failed format table also fails the batch; ensureCalls stays at 1, so this second run did
    // not ask for the host again.
    runner.formatTableFailed = true;
    EXPECT_FALSE(runner.RunBatch());
    EXPECT_EQ(engine.ensureCalls, 1);
}

TEST_F(BatchTest, StopRequestAsksBeforeTheNextFileOfAnyRowAndYesEndsTheBatch) {
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt"}) work.file(std::string("one/") + name);
    work.file("two/d.ppt");
    list.AddManualRow(true, work.path() + "one", {false, {"*.ppt"}, ""}, {});
    list.AddManualRow(true, work.path() + "two", {false, {"*.ppt"}, ""}, {});
    runner.stopRequested = true;
    // The press set before the run is answered No; the press made during the first conversion is
    // answered Yes.
    prompt.answers = {false, true};
    // Another press while the first file converts (the finder reports files in the folder's own order).
    env.status.changed = [&] {
        if (env.status.manualPanel.starts_with("Converting Folder")) runner.stopRequested = true;
    };
    runner.RunBatch();
    // The first file converted after No; the press during it stops the batch with Yes: folder two
    // is not asked about again.
    ASSERT_EQ(sources().size(), 1u);
    EXPECT_TRUE(sources()[0].starts_with(work.path() + "one/")) << sources()[0];
    ASSERT_EQ(prompt.boxes.size(), 2u);
    EXPECT_EQ(prompt.boxes[0].caption, "Confirm");
    EXPECT_EQ(prompt.boxes[0].text, "Do you want to stop this conversion?");

    // A list of single files asks as well, before the next file.
    list.Delete({0, 1});
    for (const char* name : {"x.ppt", "y.ppt", "z.ppt"}) list.AddManualRow(true, work.file(name), {}, {});
    engine.calls.clear();
    prompt.boxes.clear();
    prompt.answers = {true};
    env.status.changed = [&] {
        // The stop is pressed while the first of the three files shows its status; the one Yes
        // before the second file ends the batch after x.ppt.
        if (env.status.manualPanel.starts_with("(1/3)")) runner.stopRequested = true;
    };
    runner.stopRequested = false;
    runner.RunBatch();
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "x.ppt"});
    EXPECT_EQ(prompt.boxes.size(), 1u);
}

TEST_F(BatchTest, AProgramThatIsClosingEndsTheBatchAfterTheConversionUnderWay) {
    for (const char* name : {"a.ppt", "b.ppt"}) work.file(std::string("one/") + name);
    list.AddManualRow(true, work.file("first.ppt"), {}, {});
    list.AddManualRow(true, work.path() + "one", {false, {"*.ppt"}, ""}, {});
    list.AddManualRow(true, work.file("last.ppt"), {}, {});
    // The request comes while the folder row's first file converts, whichever the finder gives first.
    env.status.changed = [&] {
        // Shutdown is requested on the pump while a file of folder one is shown. The batch
        // finishes that conversion and then ends, so neither the folder's other file nor last.ppt
        // converts.
        if (env.status.manualPanel.find(work.path() + "one/") != std::string::npos) pump.requestShutdown();
    };
    runner.RunBatch();
    ASSERT_EQ(sources().size(), 2u);
    EXPECT_EQ(sources()[0], work.path() + "first.ppt");
    EXPECT_TRUE(sources()[1].starts_with(work.path() + "one/")) << sources()[1];
}

TEST_F(BatchTest, ExceptionFromTheEngineAndFailedDeletionBecomeErrorLines) {
    options.flags.deleteSourceAfterConversion = true;
    std::string thrower = work.file("throw.ppt");
    std::string good = work.file("good.ppt");
    int polls = 0;
    // The source is reported busy on the first two polls and free on the third. So good.ppt's
    // deletion waits through two polls and deletes on the third, while the failed thrower is never
    // polled.
    env.fileInUse = [&](const std::string&) { return ++polls <= 2; };
    // The engine throws for throw.ppt, and ConvertOneFile turns that into false and an error line
    // holding the exception's message.
    EXPECT_FALSE(ConvertOneFile(env, thrower, work.path() + "t.jpg", "17", ""));
    EXPECT_TRUE(ConvertOneFile(env, good, work.path() + "g.jpg", "17", ""));
    EXPECT_FALSE(fs::exists(good));
    EXPECT_EQ(polls, 3);
    // A source gone before its deletion turns the success into a failure.
    engine.calls.clear();
    // The conversion itself succeeds, but good.ppt was already deleted, so the deletion fails with
    // the system's reason and the result becomes false.
    EXPECT_FALSE(ConvertOneFile(env, good, work.path() + "g.jpg", "17", ""));
    ASSERT_EQ(log.ErrorList().size(), 2u);
    EXPECT_EQ(log.ErrorList()[0], "Error, Can not convert " + thrower + "! Error Reason is 'x' is not a valid integer value");
    EXPECT_EQ(log.ErrorList()[1], "Error, Can not convert " + good + "! Error Reason is Can not delete " + good +
                                      ", error reason is No such file or directory");
}

TEST_F(BatchTest, AnExceptionOutOfARowEndsTheWholeBatch) {
    work.file("in/a.ppt");
    std::string later = work.file("later.ppt");
    // The real finder refuses an exclude word that is no valid mask; that ends the batch.
    list.AddManualRow(true, work.path() + "in", {false, {"*.ppt"}, "[abc"}, {});
    list.AddManualRow(true, later, {}, {});
    // RunConvertCommand catches the exception from the folder row. No file converts, not even
    // later.ppt; the runner is no longer running afterwards, and a box reports the failure.
    RunConvertCommand(runner, env);
    EXPECT_TRUE(engine.calls.empty());
    ASSERT_EQ(log.ErrorList().size(), 1u);
    EXPECT_THAT(log.ErrorList()[0], ::testing::StartsWith("Can not batch conversion, error reason is '*[abc*' is an "
                                                          "invalid mask at ("));
    EXPECT_FALSE(runner.running());
    EXPECT_THAT(prompt.boxes.back().text, ::testing::StartsWith("Can not Convert, error reason is \""));
}

TEST_F(BatchTest, AFolderThatCannotBeCreatedFailsThatFileAndTheBatchGoesOn) {
    std::string blocker = work.file("blocker");
    std::string deck = work.file("deck.ppt");
    std::string other = work.file("other.ppt");
    // blocker is a file, so no folder can be made under it. The engine is still called for
    // deck.ppt, but its output cannot be written, so it fails with "Cannot write" while other.ppt
    // converts beside its source.
    list.AddManualRow(true, deck, {}, ParseDestinationRule(blocker + "/out"));
    list.AddManualRow(true, other, {}, {});
    EXPECT_TRUE(runner.RunBatch());
    EXPECT_EQ(sources(), (std::vector<std::string>{deck, other}));
    EXPECT_EQ(log.ErrorList(), std::vector<std::string>{"Error, Can not convert " + deck + "! Error Reason is Cannot write " +
                                                        blocker + "/out/deck.jpg"});
    EXPECT_TRUE(fs::exists(work.path() + "other.jpg"));
}

TEST_F(BatchTest, ConvertCommandClosingMessages) {
    // With an empty list, the command still starts the host once and shows the complete message.
    RunConvertCommand(runner, env);
    EXPECT_EQ(engine.ensureCalls, 1);
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, "OK, Convert Complete!");
    list.AddManualRow(true, work.folder("none"), {false, {"*.ppt"}, ""}, {});
    RunConvertCommand(runner, env);
    // For a folder with no matching files, the box quotes the first error line, followed by a
    // newline.
    EXPECT_EQ(prompt.boxes.back().text, "Can not Convert, error reason is \"" + log.ErrorList()[0] + "\n\"");
}

}  // namespace
}  // namespace pictavo::jobs
