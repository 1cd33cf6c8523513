/*
 * Tests how InotifyTree turns raw inotify events into ChangeRecords whose paths are relative to
 * the root folder. Each test fills a FakeWatchOps folder map and builds a tree from a root, a
 * sub-tree flag and a change mask. It calls open() to place the watches, then passes RawEvents
 * through handle() and checks the records that come out. Watch descriptors are always fetched with
 * ops.wd(path) after open(), because the fake hands them out as watches are added. The cases cover
 * move pairing and expiry, folders arriving or leaving, the watch limit, queue overflow, root
 * deletion, closed writes and mask filtering.
 */
#include "watch/inotify_tree.h"

#include "support/fake_watch_ops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cerrno>
#include <map>

namespace pictavo::watch {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Only the file-name change bit; tests OR in DirName or LastWrite when they expect folder or write
// records.
const std::uint32_t Names = change_mask::FileName;

class InotifyTreeTest : public ::testing::Test {
protected:
    // Every test starts with an empty, existing /in/ root; tests that need entries replace it
    // before calling open().
    InotifyTreeTest() { ops.folders["/in/"] = {}; }

    // Handles the events in order with one shared time, so the expected record order is the order
    // handle() appends them.
    std::vector<ChangeRecord> feed(InotifyTree& tree, std::vector<RawEvent> events) {
        std::vector<ChangeRecord> out;
        for (const auto& e : events) tree.handle(e, now, out);
        return out;
    }

    test::FakeWatchOps ops;
    // Fixed once per test; the expiry checks step forward from it in fractions of MoveGrace.
    InotifyTree::Clock::time_point now = InotifyTree::Clock::now();
};

// Cookie 7 has both halves, so it is reported as an old/new pair at once. Cookie 8 has only a
// MOVED_TO and becomes Added straight away. Cookie 9 has only a MOVED_FROM and is held back.
TEST_F(InotifyTreeTest, PairsMovesByCookieAndExpiresUnpairedHalves) {
    InotifyTree tree(ops, "/in/", true, Names);
    ASSERT_TRUE(tree.open());
    int root = ops.wd("/in/");
    auto out = feed(tree, {{root, IN_MOVED_FROM, 7, "x.tmp"},
                           {root, IN_MOVED_TO, 7, "x.ppt"},
                           {root, IN_MOVED_TO, 8, "from-outside.ppt"},
                           {root, IN_MOVED_FROM, 9, "gone.ppt"}});
    EXPECT_THAT(out, ElementsAre(ChangeRecord{change_action::RenamedOldName, "x.tmp"},
                                 ChangeRecord{change_action::RenamedNewName, "x.ppt"},
                                 ChangeRecord{change_action::Added, "from-outside.ppt"}));
    // The held MOVED_FROM sets a deadline. At half the grace nothing expires; at exactly now +
    // MoveGrace it becomes Removed and no deadline is left.
    ASSERT_TRUE(tree.nextMoveDeadline());
    out.clear();
    tree.expireMoves(now + InotifyTree::MoveGrace / 2, out);
    EXPECT_THAT(out, IsEmpty());
    tree.expireMoves(now + InotifyTree::MoveGrace, out);
    EXPECT_THAT(out, ElementsAre(ChangeRecord{change_action::Removed, "gone.ppt"}));
    EXPECT_FALSE(tree.nextMoveDeadline());
}

TEST_F(InotifyTreeTest, FolderArrivingWithContentIsScannedOnceAndWatched) {
    InotifyTree tree(ops, "/in/", true, Names);
    ASSERT_TRUE(tree.open());
    // Before the new folder arrives only the root is watched.
    EXPECT_EQ(tree.watchCount(), 1u);
    ops.folders["/in/new/"] = {{"a.ppt", false}, {"deep", true}};
    ops.folders["/in/new/deep/"] = {{"b.ppt", false}};

    int root = ops.wd("/in/");
    // A created folder is watched and scanned, and its existing files are reported with
    // root-relative paths. The count of 3 is root, new and new/deep. Folder names are not reported
    // because Names lacks DirName.
    auto out = feed(tree, {{root, IN_CREATE | IN_ISDIR, 0, "new"}});
    EXPECT_THAT(out, ElementsAre(ChangeRecord{change_action::Added, "new/a.ppt"},
                                 ChangeRecord{change_action::Added, "new/deep/b.ppt"}));
    EXPECT_EQ(tree.watchCount(), 3u);

    // The kernel also queued events for entries made after the watch but before the scan.
    int fresh = ops.wd("/in/new/");
    // a.ppt and deep were already reported by the scan, so their queued events are dropped. c.ppt
    // was not in the scanned map, so it is new.
    out = feed(tree, {{fresh, IN_CREATE, 0, "a.ppt"},
                      {fresh, IN_CREATE | IN_ISDIR, 0, "deep"},
                      {ops.wd("/in/new/deep/"), IN_CREATE, 0, "c.ppt"}});
    EXPECT_THAT(out, ElementsAre(ChangeRecord{change_action::Added, "new/deep/c.ppt"}));

    // Once the queue was read empty, the same name arriving again is a new file.
    tree.queueDrained();
    // After the drain, a delete followed by a create of the same name gives both records.
    out = feed(tree, {{fresh, IN_DELETE, 0, "a.ppt"}, {fresh, IN_CREATE, 0, "a.ppt"}});
    EXPECT_THAT(out, ElementsAre(ChangeRecord{change_action::Removed, "new/a.ppt"},
                                 ChangeRecord{change_action::Added, "new/a.ppt"}));
}

// With DirName in the mask the folder rename is reported as a pair. The existing watch on the
// folder then reports under the "new/" prefix.
TEST_F(InotifyTreeTest, RenamedFolderKeepsReportingUnderItsNewName) {
    ops.folders["/in/"] = {{"old", true}};
    ops.folders["/in/old/"] = {};
    InotifyTree tree(ops, "/in/", true, Names | change_mask::DirName);
    ASSERT_TRUE(tree.open());
    int root = ops.wd("/in/"), sub = ops.wd("/in/old/");
    auto out = feed(tree, {{root, IN_MOVED_FROM | IN_ISDIR, 3, "old"},
                           {root, IN_MOVED_TO | IN_ISDIR, 3, "new"},
                           {sub, IN_CREATE, 0, "a.ppt"}});
    EXPECT_THAT(out, ElementsAre(ChangeRecord{change_action::RenamedOldName, "old"},
                                 ChangeRecord{change_action::RenamedNewName, "new"},
                                 ChangeRecord{change_action::Added, "new/a.ppt"}));
}

// A folder MOVED_FROM with no matching MOVED_TO drops the watches on the folder and on its
// descendant once the grace has passed.
TEST_F(InotifyTreeTest, FolderMovedOutLosesItsWatches) {
    ops.folders["/in/"] = {{"sub", true}};
    ops.folders["/in/sub/"] = {{"deeper", true}};
    ops.folders["/in/sub/deeper/"] = {};
    InotifyTree tree(ops, "/in/", true, Names);
    ASSERT_TRUE(tree.open());
    int sub = ops.wd("/in/sub/"), deeper = ops.wd("/in/sub/deeper/");
    auto out = feed(tree, {{ops.wd("/in/"), IN_MOVED_FROM | IN_ISDIR, 4, "sub"}});
    tree.expireMoves(now + InotifyTree::MoveGrace, out);
    EXPECT_THAT(out, IsEmpty());  // folder names are not watched here
    // The count falls back to 1, and later events on the dropped descriptor give no records.
    EXPECT_THAT(ops.removed, ::testing::UnorderedElementsAre(sub, deeper));
    EXPECT_EQ(tree.watchCount(), 1u);
    EXPECT_THAT(feed(tree, {{deeper, IN_CREATE, 0, "late.ppt"}}), IsEmpty());
}

// With a limit of 2, only the root and one sub-folder get watches. open() still succeeds, with the
// limit flagged.
TEST_F(InotifyTreeTest, RunningOutOfWatchesIsAStateNotAFailure) {
    ops.folders["/in/"] = {{"a", true}, {"b", true}, {"c", true}};
    ops.folders["/in/a/"] = ops.folders["/in/b/"] = ops.folders["/in/c/"] = {};
    ops.watchLimit = 2;
    InotifyTree tree(ops, "/in/", true, Names);
    EXPECT_TRUE(tree.open());
    EXPECT_TRUE(tree.watchLimitReached());
    // takeWatchLimitNews returns true on the first call and false after that.
    EXPECT_TRUE(tree.takeWatchLimitNews());
    EXPECT_FALSE(tree.takeWatchLimitNews());  // told once
    EXPECT_EQ(tree.watchCount(), 2u);
    // Events on watched folders are still reported while the limit is reached.
    EXPECT_THAT(feed(tree, {{ops.wd("/in/"), IN_CREATE, 0, "x.ppt"}}),
                ElementsAre(ChangeRecord{change_action::Added, "x.ppt"}));

    test::FakeWatchOps none;
    none.folders["/in/"] = {};
    // With a limit of 0 even the root cannot be watched, so open() fails with the limit flag set.
    none.watchLimit = 0;
    InotifyTree starved(none, "/in/", true, Names);
    EXPECT_FALSE(starved.open());
    EXPECT_TRUE(starved.watchLimitReached());

    test::FakeWatchOps missing;
    // A root missing from the fake also fails open(), but without the limit flag, which tells the
    // two failures apart.
    InotifyTree absent(missing, "/in/", true, Names);
    EXPECT_FALSE(absent.open());
    EXPECT_FALSE(absent.watchLimitReached());
}

// No queueDrained call precedes this overflow. It gives no records, but the rescan puts a watch on
// the folder made meanwhile, as the later event shows.
TEST_F(InotifyTreeTest, OverflowReportsNothingButRepairsTheWatches) {
    InotifyTree tree(ops, "/in/", true, Names);
    ASSERT_TRUE(tree.open());
    ops.folders["/in/"] = {{"made-meanwhile", true}};
    ops.folders["/in/made-meanwhile/"] = {{"lost.ppt", false}};
    EXPECT_THAT(feed(tree, {{-1, IN_Q_OVERFLOW, 0, ""}}), IsEmpty());
    EXPECT_EQ(tree.overflows(), 1u);
    EXPECT_THAT(feed(tree, {{ops.wd("/in/made-meanwhile/"), IN_CREATE, 0, "next.ppt"}}),
                ElementsAre(ChangeRecord{change_action::Added, "made-meanwhile/next.ppt"}));
}

// old.ppt was modified 3 slack periods before the drain and is skipped. told.ppt was already
// reported by its own event. lost.ppt and made/deep.ppt were modified after the drain and not yet
// told, so they are reported.
TEST_F(InotifyTreeTest, OverflowReportsFilesModifiedSinceTheLastDrainThatWereNotToldYet) {
    InotifyTree tree(ops, "/in/", true, Names);
    ASSERT_TRUE(tree.open());
    const std::int64_t drained = wallClockNs();
    tree.queueDrained(drained);
    int root = ops.wd("/in/");
    EXPECT_THAT(feed(tree, {{root, IN_CREATE, 0, "told.ppt"}}), ElementsAre(ChangeRecord{change_action::Added, "told.ppt"}));

    // The queue overflowed: some files arrived unseen, one in a folder that came meanwhile.
    ops.folders["/in/"] = {{"old.ppt", false}, {"told.ppt", false}, {"lost.ppt", false}, {"made", true}};
    ops.folders["/in/made/"] = {{"deep.ppt", false}};
    ops.modified["/in/old.ppt"] = drained - 3 * InotifyTree::OverflowSlackNs;
    ops.modified["/in/told.ppt"] = drained + 1;
    ops.modified["/in/lost.ppt"] = drained + 2;
    ops.modified["/in/made/deep.ppt"] = drained + 3;
    EXPECT_THAT(feed(tree, {{-1, IN_Q_OVERFLOW, 0, ""}}),
                ::testing::UnorderedElementsAre(ChangeRecord{change_action::Added, "lost.ppt"},
                                                ChangeRecord{change_action::Added, "made/deep.ppt"}));
    // Their own events, queued after the overflow, do not report them twice.
    EXPECT_THAT(feed(tree, {{root, IN_CREATE, 0, "lost.ppt"}, {ops.wd("/in/made/"), IN_CREATE, 0, "deep.ppt"}}),
                IsEmpty());
    EXPECT_EQ(tree.overflows(), 1u);
}

// After DELETE_SELF on the root nothing more is reported, not even a later create, and rootGone()
// turns true.
TEST_F(InotifyTreeTest, DeletedRootEndsReporting) {
    InotifyTree tree(ops, "/in/", true, Names);
    ASSERT_TRUE(tree.open());
    int root = ops.wd("/in/");
    EXPECT_THAT(feed(tree, {{root, IN_DELETE_SELF, 0, ""}, {root, IN_CREATE, 0, "x.ppt"}, {root, IN_IGNORED, 0, ""}}),
                IsEmpty());
    EXPECT_TRUE(tree.rootGone());
}

TEST_F(InotifyTreeTest, AClosedWriteChangesAFileThatWasThereAndIsPartOfANewOnesArrival) {
    InotifyTree tree(ops, "/in/", true, Names | change_mask::LastWrite);
    ASSERT_TRUE(tree.open());
    // LastWrite requests IN_CLOSE_WRITE from the kernel but not IN_MODIFY.
    EXPECT_EQ(tree.kernelMask() & (IN_CLOSE_WRITE | IN_MODIFY), static_cast<std::uint32_t>(IN_CLOSE_WRITE));
    int root = ops.wd("/in/");
    // The first closed write after a create, or after a rename target, counts as part of the
    // arrival and gives no record. A close-write on old.ppt, and a second one on new.ppt, are
    // reported as Modified.
    EXPECT_THAT(feed(tree, {{root, IN_CREATE, 0, "new.ppt"},
                            {root, IN_CLOSE_WRITE, 0, "new.ppt"},
                            {root, IN_CLOSE_WRITE, 0, "old.ppt"},
                            {root, IN_CREATE, 0, "tmp.ppt"},
                            {root, IN_MOVED_FROM, 3, "tmp.ppt"},
                            {root, IN_MOVED_TO, 3, "renamed.ppt"},
                            {root, IN_CLOSE_WRITE, 0, "renamed.ppt"},
                            {root, IN_CLOSE_WRITE, 0, "new.ppt"}}),
                ElementsAre(ChangeRecord{change_action::Added, "new.ppt"},
                            ChangeRecord{change_action::Modified, "old.ppt"},
                            ChangeRecord{change_action::Added, "tmp.ppt"},
                            ChangeRecord{change_action::RenamedOldName, "tmp.ppt"},
                            ChangeRecord{change_action::RenamedNewName, "renamed.ppt"},
                            ChangeRecord{change_action::Modified, "new.ppt"}));
    // Without LastWrite in the mask, IN_CLOSE_WRITE is not requested.
    EXPECT_EQ(InotifyTree(ops, "/in/", true, Names).kernelMask() & IN_CLOSE_WRITE, 0u);
}

TEST_F(InotifyTreeTest, MaskDecidesWhatIsReportedAndSubTreeWhatIsWatched) {
    ops.folders["/in/sub/"] = {};
    // Sub-tree off: a created folder gets no watch, so the count stays 1, and without DirName its
    // name is not reported either.
    InotifyTree flat(ops, "/in/", false, Names);
    ASSERT_TRUE(flat.open());
    EXPECT_EQ(flat.watchCount(), 1u);
    EXPECT_THAT(feed(flat, {{ops.wd("/in/"), IN_CREATE | IN_ISDIR, 0, "new"}, {ops.wd("/in/"), IN_DELETE, 0, "a.ppt"}}),
                ElementsAre(ChangeRecord{change_action::Removed, "a.ppt"}));
    EXPECT_EQ(flat.watchCount(), 1u);

    test::FakeWatchOps dirs;
    dirs.folders["/in/"] = {};
    // With DirName only, the folder creation is reported as Added "new". Its a.ppt and the plain
    // file b.ppt are not reported.
    InotifyTree folders(dirs, "/in/", true, change_mask::DirName);
    ASSERT_TRUE(folders.open());
    dirs.folders["/in/new/"] = {{"a.ppt", false}};
    EXPECT_THAT(feed(folders, {{dirs.wd("/in/"), IN_CREATE | IN_ISDIR, 0, "new"}, {dirs.wd("/in/"), IN_CREATE, 0, "b.ppt"}}),
                ElementsAre(ChangeRecord{change_action::Added, "new"}));

    // Size needs IN_MODIFY, Security maps exactly to IN_ATTRIB, and FileName requests none of
    // modify, attrib or access.
    EXPECT_EQ(inotifyMaskFor(change_mask::Size) & IN_MODIFY, IN_MODIFY);
    EXPECT_EQ(inotifyMaskFor(change_mask::Security), static_cast<std::uint32_t>(IN_ATTRIB));
    EXPECT_EQ(inotifyMaskFor(change_mask::FileName) & (IN_MODIFY | IN_ATTRIB | IN_ACCESS), 0u);
}

}  // namespace
}  // namespace pictavo::watch
