/*
 * Tests the folder watcher at three levels. The first is pure helpers for file filters and change
 * batches. The second is the monitor's loop, stepped by hand on the test thread against the real
 * kernel. The third is the full watcher, whose own thread delivers to an event loop. Each report
 * lands in a Recorder as an operation, a new name and an old name; for additions and removals the
 * old name carries the watched folder. MonitorStep runs hand-offs inline so that callbacks fire
 * inside step, while MonitorThread waits on its loop with bounded conditions instead of sleeps.
 */
#include "watch/file_system_watcher.h"

#include "common/event_loop.h"
#include "support/inline_handoff.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pictavo::watch {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Report {
    TFileOperation operation;
    std::string newName;
    std::string oldName;
    bool operator==(const Report&) const = default;
};

// gtest finds this by argument-dependent lookup and prints a failing Report as the word for its
// operation, looked up in FileOperationWords by enum value, followed by both names.
void PrintTo(const Report& r, std::ostream* os) {
    *os << FileOperationWords[static_cast<int>(r.operation)] << "(" << r.newName << ", " << r.oldName << ")";
}

struct Recorder {
    std::vector<Report> reports;
    // The handler captures this, so the recorder must outlive every watcher or thread that is
    // given the handler.
    TFileDealMethod handler() {
        return [this](TFileSystemWatcher&, TFileOperation op, const std::string& n, const std::string& o) {
            reports.push_back({op, n, o});
        };
    }
    bool saw(const std::string& newName) const {
        for (const auto& r : reports)
            if (r.newName == newName) return true;
        return false;
    }
};

// Throws std::filesystem::filesystem_error on failure, so a move that fails ends the test with an
// error instead of passing silently.
void rename(const std::string& from, const std::string& to) { std::filesystem::rename(from, to); }

TEST(FileFilter, ExtensionIsASubstringOfTheFilterText) {
    // From the cases, matching ignores case and uses only the final name, not folder parts. A name
    // without an extension passes only an empty filter or an exact "*.*". The extension is
    // searched for as a substring of the filter text, so ".pp" passes "*.ppt". Wildcards such as
    // "?" are not expanded.
    struct Case {
        const char* name;
        const char* filters;
        bool passes;
    } cases[] = {
        {"a.PPTX", "*.ppt;*.pptx;*.pps", true}, {"a.txt", "*.ppt;*.pptx;*.pps", false},
        {"noext", "*.ppt;*.pptx;*.pps", false}, {"a.pp", "*.ppt;*.pptx", true},
        {"noext", "", true},                    {"noext", "*.*", true},
        {"noext", "*.* ", false},               {"a.ppt", "*.* ", false},
        {"v1.0/deck", "*.0", false},            {"sub/a.ppt", "<-old->*.PPT", true},
        // A three-letter extension lets the longer ones through, as the folder search finds them.
        {"a.pptx", "*.ppt", true},              {"a.html", "<-old->*.htm", true},
        {"a.pptx", "*.p?t", false},             {"a.ppsx", "*.ppt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(passesFileFilter(c.name, c.filters), c.passes) << c.name << " / " << c.filters;
}

TEST(ChangeBatch, RenamePairsAndTheOldNameStayForTheBatch) {
    std::vector<Report> seen;
    auto report = [&](TFileOperation op, const std::string& n, const std::string& o) { seen.push_back({op, n, o}); };
    // The expectations show code 1 as added, 4 as the old name of a rename, 5 as its new name and
    // 2 as removed, while the 0 entry yields nothing. Names are trimmed, so " a.ppt\t" becomes
    // "a.ppt". The leading 5 with no old name before it is dropped. After that, x.tmp stays the
    // old name for y.ppt and even for the removal of b.ppt.
    walkChangeBatch({{5, "orphan.ppt"}, {1, " a.ppt\t"}, {4, "x.tmp"}, {5, "x.ppt"}, {5, "y.ppt"}, {2, "b.ppt"}, {0, ""}},
                    report);
    EXPECT_THAT(seen, ElementsAre(Report{TFileOperation::Added, "a.ppt", ""},
                                  Report{TFileOperation::Renamed, "x.ppt", "x.tmp"},
                                  Report{TFileOperation::Renamed, "y.ppt", "x.tmp"},
                                  Report{TFileOperation::Removed, "b.ppt", "x.tmp"}));
}

TEST(FileSystemWatcher, DefaultsAndStartOnlyWithHandlerAndActived) {
    EventLoop loop;
    TFileSystemWatcher watcher(loop);
    EXPECT_FALSE(watcher.Actived());
    EXPECT_EQ(watcher.WatchedDir(), "/");
    EXPECT_EQ(watcher.FileFilters(), "");
    EXPECT_TRUE(watcher.WatchSubTree());
    // The other seven flags together give 0x7F, and security change sits apart at 0x100, so all
    // eight give 0x17F.
    EXPECT_EQ(watcher.NotifyMask(), 0x003u);
    EXPECT_EQ(NotifyMaskOf({nfSecurityChange}), 0x100u);
    EXPECT_EQ(NotifyMaskOf({nfFileNameChange, nfDirNameChange, nfAttributeChange, nfSizeChange, nfWriteChange,
                            nfAccessChange, nfCreationDateChange, nfSecurityChange}),
              0x17Fu);

    TempDir dir;
    watcher.setWatchedDir(dir.path());
    watcher.setActived(true);
    // Monitoring needs both a handler and the active flag: either one alone is not enough, and
    // clearing either one stops it.
    EXPECT_FALSE(watcher.monitoring());
    Recorder recorder;
    watcher.setOnChange(recorder.handler());
    EXPECT_TRUE(watcher.monitoring());
    EXPECT_TRUE(watcher.watching());
    watcher.setActived(false);
    EXPECT_FALSE(watcher.monitoring());
    watcher.setActived(true);
    watcher.setOnChange(nullptr);
    EXPECT_FALSE(watcher.monitoring());
}

/// The monitor's loop driven step by step against the real kernel: every kernel event is queued by
/// the time the file operation returns, so no waiting is needed.
class MonitorStep : public ::testing::Test {
protected:
    void start(const std::string& filters, bool subTree = true, const std::string& folder = "") {
        // With the inline hand-off, each delivery runs inside step, so the reports are in the
        // recorder as soon as step returns.
        thread = std::make_unique<TShellChangeThread>(owner, recorder.handler(), nullptr, handoff);
        thread->Configure(folder.empty() ? dir.path() : folder, filters, change_mask::FileName, subTree, true);
    }
    const std::vector<Report>& step() {
        // Steps with a zero wait until a step returns false, which drains every event already
        // queued.
        while (thread->step(0ms)) {
        }
        return recorder.reports;
    }

    TempDir dir;
    test::InlineHandoff handoff;
    TFileSystemWatcher owner{handoff};
    Recorder recorder;
    std::unique_ptr<TShellChangeThread> thread;
};

TEST_F(MonitorStep, CopiedFileIsAddedOnceWhateverItsWrites) {
    start("*.ppt;*.pptx;*.pps");
    {
        std::ofstream out(dir.path() + "deck.pptx", std::ios::binary);
        for (int i = 0; i < 100; ++i) out << std::string(4096, 'x') << std::flush;
    }
    // The hundred flushed writes still yield a single Added.
    EXPECT_THAT(step(), ElementsAre(Report{TFileOperation::Added, dir.path() + "deck.pptx", dir.path()}));
    std::remove((dir.path() + "deck.pptx").c_str());
    // step returns all reports so far, so the removal is the last one after the earlier Added.
    EXPECT_EQ(step().back(), (Report{TFileOperation::Removed, dir.path() + "deck.pptx", dir.path()}));
}

TEST_F(MonitorStep, RenameInsideTheFolderIsOnePairFilteredByTheNewName) {
    dir.file("x.tmp");
    dir.file("y.ppt");
    start("*.ppt");
    // x.tmp becoming x.ppt passes the filter through its new name and is reported as one rename.
    // y.ppt becoming y.tmp ends under a name the filter rejects, so it is not reported at all.
    rename(dir.path() + "x.tmp", dir.path() + "x.ppt");
    rename(dir.path() + "y.ppt", dir.path() + "y.tmp");
    EXPECT_THAT(step(), ElementsAre(Report{TFileOperation::Renamed, dir.path() + "x.ppt", dir.path() + "x.tmp"}));
}

TEST_F(MonitorStep, FileMovedOutIsRemovedAfterTheGrace) {
    TempDir outside;
    dir.file("a.ppt");
    start("");
    rename(dir.path() + "a.ppt", outside.path() + "a.ppt");
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (recorder.reports.empty() && std::chrono::steady_clock::now() < deadline) thread->step(100ms);
    EXPECT_THAT(recorder.reports, ElementsAre(Report{TFileOperation::Removed, dir.path() + "a.ppt", dir.path()}));
}

TEST_F(MonitorStep, SubFoldersThatArriveLaterAreWatchedWithTheirContent) {
    TempDir staging;
    staging.file("tree/a.ppt");
    staging.file("tree/deeper/b.ppt");
    start("*.ppt");
    // Both a tree moved in whole and a folder made after the start must report their files. This
    // means the monitor has to take on folders it did not start with, and also watch them for the
    // files written later below.
    rename(staging.path() + "tree", dir.path() + "tree");
    dir.folder("made");
    dir.file("made/c.ppt");
    EXPECT_THAT(step(), ::testing::UnorderedElementsAre(
                            Report{TFileOperation::Added, dir.path() + "tree/a.ppt", dir.path()},
                            Report{TFileOperation::Added, dir.path() + "tree/deeper/b.ppt", dir.path()},
                            Report{TFileOperation::Added, dir.path() + "made/c.ppt", dir.path()}));
    recorder.reports.clear();
    dir.file("tree/deeper/later.ppt");
    dir.file("made/later.ppt");
    EXPECT_THAT(step(), ElementsAre(Report{TFileOperation::Added, dir.path() + "tree/deeper/later.ppt", dir.path()},
                                    Report{TFileOperation::Added, dir.path() + "made/later.ppt", dir.path()}));
}

TEST_F(MonitorStep, WithoutSubTreeOnlyTheFolderItselfCounts) {
    dir.folder("sub");
    // subTree is false, so sub/a.ppt is ignored even though sub existed at the start.
    start("", false);
    dir.file("sub/a.ppt");
    dir.file("b.ppt");
    EXPECT_THAT(step(), ElementsAre(Report{TFileOperation::Added, dir.path() + "b.ppt", dir.path()}));
}

TEST_F(MonitorStep, FolderReachedThroughASymbolicLinkIsWatched) {
    std::string real = dir.folder("real");
    std::filesystem::create_directory_symlink(real, dir.path() + "link");
    start("*.ppt", true, dir.path() + "link");
    ASSERT_TRUE(thread->watching());
    test::writeFile(real + "a.ppt", "");
    // Reports keep the path through the link rather than the resolved folder, for both the file
    // and the watched folder.
    EXPECT_THAT(step(), ElementsAre(Report{TFileOperation::Added, dir.path() + "link/a.ppt", dir.path() + "link/"}));
}

TEST_F(MonitorStep, MissingFolderReportsNothing) {
    start("", true, dir.path() + "missing");
    EXPECT_FALSE(thread->watching());
    // Without a watch, step reports no work, even once the folder has been created.
    EXPECT_FALSE(thread->step(0ms));
    dir.file("missing/a.ppt");
    EXPECT_FALSE(thread->step(0ms));
}

TEST_F(MonitorStep, FolderDeletedOrMovedAwayIsToldOnceAndWatchedAgainAsSoonAsItIsBack) {
    std::vector<std::string> troubles;
    std::vector<bool> backs;
    thread = std::make_unique<TShellChangeThread>(
        owner, recorder.handler(), [&](TFileSystemWatcher&, const std::string& text) { troubles.push_back(text); },
        handoff);
    thread->setOnWatchBack([&](TFileSystemWatcher&, bool lost) { backs.push_back(lost); });
    const std::string hot = dir.folder("hot");
    thread->Configure(hot, "", change_mask::FileName, true, true);
    ASSERT_TRUE(thread->watching());
    TempDir elsewhere;

    // Deleted, then moved away: each time told once, and watched again as soon as the parent sees
    // the folder arrive, well before the retry interval.
    const std::function<void()> goes[] = {[&] { std::filesystem::remove_all(hot); },
                                          [&] { rename(hot, elsewhere.path() + "hot"); }};
    const std::function<void()> comesBack[] = {[&] { std::filesystem::create_directory(hot); },
                                               [&] { rename(elsewhere.path() + "hot", hot); }};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        recorder.reports.clear();
        goes[round]();
        step();
        EXPECT_FALSE(thread->watching());
        // Exactly one trouble per round, and the second step adds none.
        ASSERT_EQ(troubles.size(), static_cast<std::size_t>(round + 1));
        EXPECT_THAT(troubles.back(), ::testing::HasSubstr(hot));
        step();
        EXPECT_EQ(troubles.size(), static_cast<std::size_t>(round + 1));

        comesBack[round]();
        step();
        ASSERT_TRUE(thread->watching());
        // The watch-back callback gets true for a folder that was lost, one entry per round.
        EXPECT_EQ(backs, std::vector<bool>(static_cast<std::size_t>(round + 1), true));
        const std::string name = "after" + std::to_string(round) + ".ppt";
        test::writeFile(hot + name, "");
        EXPECT_THAT(step(), ElementsAre(Report{TFileOperation::Added, hot + name, hot}));
    }
}

TEST_F(MonitorStep, SwitchedOffItDropsTheWatchesWithoutOpeningTheTreeAgain) {
    // Fifty subfolders, each with a deeper one, make the tree a hundred and one watched folders.
    for (int i = 0; i < 50; ++i) dir.folder("sub" + std::to_string(i) + "/deeper");
    start("*.ppt");
    ASSERT_TRUE(thread->watching());
    // Passing false as the last argument switches monitoring off. The watches go at once, and a
    // file made afterwards produces no report.
    thread->Configure(dir.path(), "*.ppt", change_mask::FileName, true, false);
    EXPECT_FALSE(thread->watching());
    dir.file("sub3/a.ppt");
    EXPECT_THAT(step(), IsEmpty());
}

TEST_F(MonitorStep, MissingFolderIsTriedAgainUntilItAppearsAndToldOnce) {
    std::vector<std::string> troubles;
    thread = std::make_unique<TShellChangeThread>(
        owner, recorder.handler(), [&](TFileSystemWatcher&, const std::string& text) { troubles.push_back(text); },
        handoff);
    // A zero retry interval lets every step try the missing folder again.
    thread->setRetryInterval(0ms);
    const std::string later = dir.path() + "mount/";
    thread->Configure(later, "", change_mask::FileName, true, true);
    EXPECT_FALSE(thread->watching());
    thread->step(0ms);
    thread->step(0ms);
    EXPECT_FALSE(thread->watching());
    std::vector<bool> backs;
    // Installed only after the failed tries, so backs records just the moment the folder appears.
    // It gets false, because the folder had never been watched before.
    thread->setOnWatchBack([&](TFileSystemWatcher&, bool lost) { backs.push_back(lost); });
    dir.folder("mount");
    thread->step(0ms);
    ASSERT_TRUE(thread->watching());
    EXPECT_EQ(backs, std::vector<bool>{false});
    dir.file("mount/a.ppt");
    EXPECT_THAT(step(), ElementsAre(Report{TFileOperation::Added, later + "a.ppt", later}));
    // Only one trouble is reported, even though several tries failed.
    ASSERT_EQ(troubles.size(), 1u);
    EXPECT_THAT(troubles[0], ::testing::HasSubstr(later));
}

/// The real thread against the real kernel; waits are bounded and end on a condition.
class MonitorThread : public ::testing::Test {
protected:
    void start(const std::string& filters) {
        watcher.setWatchedDir(dir.path());
        watcher.setNotifyFilters({nfFileNameChange});
        watcher.setOnChange(recorder.handler());
        watcher.setFileFilters(filters);
        watcher.setActived(true);
        ASSERT_TRUE(watcher.watching());
    }
    bool waitFor(const std::string& path) {
        // A bounded wait: it holds once a report for path has arrived, and gives up after 10 s.
        return loop.runUntil([&] { return recorder.saw(path); }, 10s);
    }

    TempDir dir;
    EventLoop loop;
    TFileSystemWatcher watcher{loop};
    Recorder recorder;
};

TEST_F(MonitorThread, FileWrittenSlowlyIsReportedOnce) {
    start("*.ppt;*.pptx;*.pps");
    {
        std::ofstream out(dir.path() + "a.ppt", std::ios::binary);
        for (int i = 0; i < 20; ++i) {
            out << std::string(65536, 'x') << std::flush;
            // Pumping the loop between writes lets the thread deliver while the file is still
            // growing, so a report for each write would show up as extra entries.
            loop.processPendingMessages();
        }
    }
    dir.file("end.pps");  // everything before it has been reported once it is
    ASSERT_TRUE(waitFor(dir.path() + "end.pps"));
    EXPECT_THAT(recorder.reports, ElementsAre(Report{TFileOperation::Added, dir.path() + "a.ppt", dir.path()},
                                              Report{TFileOperation::Added, dir.path() + "end.pps", dir.path()}));
}

TEST_F(MonitorThread, NewSubFolderWithFilesIsSeen) {
    start("*.ppt");
    dir.file("new/a.ppt");
    dir.file("new/inner/b.ppt");
    // end.ppt is written only after both earlier files are in, so its report closes the list that
    // is checked below.
    ASSERT_TRUE(loop.runUntil([&] { return recorder.reports.size() >= 2; }, 10s));
    dir.file("new/inner/end.ppt");
    ASSERT_TRUE(waitFor(dir.path() + "new/inner/end.ppt"));
    EXPECT_THAT(recorder.reports,
                ::testing::UnorderedElementsAre(Report{TFileOperation::Added, dir.path() + "new/a.ppt", dir.path()},
                                                Report{TFileOperation::Added, dir.path() + "new/inner/b.ppt", dir.path()},
                                                Report{TFileOperation::Added, dir.path() + "new/inner/end.ppt", dir.path()}));
}

TEST_F(MonitorThread, NothingIsReportedOnceDeactivated) {
    start("");
    dir.file("a.ppt");
    // The thread has handed its batch over and waits for the main thread.
    ASSERT_TRUE(loop.waitForWork(10s));
    // Deactivating while a batch waits for the main thread drops that batch, so processing the
    // pending messages afterwards delivers nothing.
    watcher.setActived(false);
    EXPECT_FALSE(watcher.monitoring());
    loop.processPendingMessages();
    EXPECT_THAT(recorder.reports, IsEmpty());

    // b.ppt is written while inactive and must stay unreported after reactivation; c.ppt shows
    // that watching works again.
    dir.file("b.ppt");
    watcher.setActived(true);
    dir.file("c.ppt");
    ASSERT_TRUE(waitFor(dir.path() + "c.ppt"));
    EXPECT_FALSE(recorder.saw(dir.path() + "b.ppt"));
}

TEST_F(MonitorThread, RunningOutOfWatchesIsToldOnceAndTheRestStillWatched) {
    for (const char* sub : {"a", "b", "c"}) dir.folder(sub);
    std::vector<std::string> troubles;
    watcher.setOnWatchTrouble([&](TFileSystemWatcher&, const std::string& message) { troubles.push_back(message); });
    // The root plus three subfolders are already more than the limit of two watches, so the limit
    // is reached at start.
    watcher.setMaxWatches(2);
    start("*.ppt");
    EXPECT_TRUE(watcher.watchLimitReached());
    dir.folder("d");  // one more folder the monitor cannot take on
    dir.file("d/x.ppt");
    // end.ppt is in the root, which stays watched, and the single trouble shows that d was not
    // reported again.
    dir.file("end.ppt");
    ASSERT_TRUE(waitFor(dir.path() + "end.ppt"));
    ASSERT_EQ(troubles.size(), 1u);
    EXPECT_THAT(troubles[0], ::testing::HasSubstr(dir.path()));
    // The message names the folder and the kernel setting that raises the limit.
    EXPECT_THAT(troubles[0], ::testing::HasSubstr("fs.inotify.max_user_watches"));
}

}  // namespace
}  // namespace pictavo::watch
