// watcher.ini edited by hand while the window runs: read again, or kept beside ours when both changed.
#include "desktop_fixture.h"
#include "gui/watcher_ini_follower.h"

#include "common/text_file.h"
#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "gui/watch_dialog.h"
#include "jobs/destination_rule.h"
#include "watch/watcher_ini.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Every test begins with one running watch from `in` to `out`, added through the dialog and saved
// to watcher.ini, whose path is kept in `ini`.
class WatcherIniFollowTest : public ::testing::Test, public test::DesktopFixture {
protected:
    WatcherIniFollowTest() {
        start();
        window().fillDialogLists();
        window().pages()->setCurrentIndex(1);
        in = home.folder("in");
        out = home.folder("out");
        test::answerNextDialog([this](QDialog& dialog) {
            WatchDialog& watch = window().watchDialog();
            watch.sourceBox()->setText(QString::fromStdString(in));
            watch.destination().setFolderText(QString::fromStdString(out));
            dialog.accept();
        });
        window().addWatch();
        ini = state("watcher.ini");
    }

    /// watcher.ini as a person would write it: LF line ends and a blank line at the end.
    std::string handWritten(const std::vector<std::string>& sources) const {
        // The list is built with WatchList and WatchListLines, so the content is what the program
        // itself would write. Only the LF line ends and the final blank line differ.
        watch::WatchList list;
        for (const auto& source : sources)
            list.AddWatchRow({.checked = true,
                              .sourcePath = source,
                              .destination = jobs::ParseDestinationRule(out),
                              .fileFilter = {"*.ppt", ""},
                              .destinationFormat = "JPG"});
        std::string text;
        for (const auto& line : watch::WatchListLines(list)) text += line + "\n";
        return text + "\n";
    }
    // Collects the files in the state folder whose names start with "watcher.ini.pictavo-". That
    // is where the window's list goes when it and the file on disk have both changed.
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(state("")))
            if (entry.path().filename().string().starts_with("watcher.ini.pictavo-")) found.push_back(entry.path());
        return found;
    }
    std::string watchLog() const {
        return window().findChild<QPlainTextEdit*>("MemoWatchLog")->toPlainText().toStdString();
    }
    // The core log's error list. The tests expect it to stay empty, because a clash is reported to
    // the user and not counted as an error.
    const std::vector<std::string>& errors() { return program->core().log.ErrorList(); }

    std::string in, out, ini;
};

TEST_F(WatcherIniFollowTest, AHandEditIsReadAgainAndTheWindowsLaterChangesAreSaved) {
    std::string other = home.folder("other");
    test::writeFile(ini, handWritten({in, other}));
    // The program notices the edit on disk through its event loop, so the test waits until the
    // list has the second watch.
    ASSERT_TRUE(test::processEventsUntil([&] { return program->watchList().size() == 2; }));
    EXPECT_EQ(program->watchList()[1].sourcePath, other);
    EXPECT_THAT(watchLog(), HasSubstr("Read " + ini + " again: 2 watches"));

    // A blank line added by hand changes no watch, and nothing the window does afterwards is refused.
    test::writeFile(ini, handWritten({in, other}) + "\n");
    // The test waits until the store no longer reports a change on disk. Otherwise the checkRows
    // call below would meet an unread edit and be handled as a clash.
    ASSERT_TRUE(test::processEventsUntil([&] { return !program->watches().store().changedOnDisk(); }));
    window().watchView()->selectAll();
    window().checkRows(false);
    // The window's change rewrote the file in its own CRLF form with both watches, so the LF hand
    // edit was read rather than lost.
    EXPECT_THAT(test::readFile(ini), HasSubstr("record count2=2\r\n"));
    EXPECT_FALSE(program->watchList()[0].checked);
    watch::WatchList stored;
    watch::LoadWatchList(ini, stored);
    ASSERT_THAT(stored.rows(), SizeIs(2));
    EXPECT_FALSE(stored[0].checked);
    EXPECT_FALSE(stored[1].checked);
    EXPECT_THAT(errors(), IsEmpty());
    EXPECT_THAT(prompt.boxes, IsEmpty());
    // No copy was put aside, so the blank-line edit was taken as read and not treated as a clash.
    EXPECT_THAT(asideFiles(), IsEmpty());
}

TEST_F(WatcherIniFollowTest, WhenBothChangedTheUsersFileStaysAndTheWindowsListGoesBesideIt) {
    const std::string users = handWritten({});
    test::writeFile(ini, users);
    // The window changes the list before the edit on disk was noticed.
    window().checkRows(false);

    // The user's file is left byte for byte. The window's list, with its one watch unchecked, is
    // written to the aside file instead.
    EXPECT_EQ(test::readFile(ini), users);
    ASSERT_THAT(asideFiles(), SizeIs(1));
    watch::WatchList aside;
    watch::LoadWatchList(asideFiles()[0], aside);
    ASSERT_THAT(aside.rows(), SizeIs(1));
    EXPECT_EQ(aside[0].sourcePath, in);
    EXPECT_FALSE(aside[0].checked);
    EXPECT_TRUE(program->watchList().empty());  // the user's file is what the window shows now
    ASSERT_THAT(prompt.boxes, SizeIs(1));
    EXPECT_THAT(prompt.boxes[0].text, HasSubstr("is saved as " + asideFiles()[0]));
    EXPECT_THAT(watchLog(), HasSubstr("is saved as " + asideFiles()[0]));
    EXPECT_THAT(errors(), IsEmpty());

    // The change noticed afterwards is the one already read: no second copy, no second box.
    test::processEventsUntil([] { return false; }, 3 * WatcherIniFollower::SettleMs);
    EXPECT_THAT(asideFiles(), SizeIs(1));
    EXPECT_THAT(prompt.boxes, SizeIs(1));

    // Later changes go into the user's file.
    test::answerNextDialog([this](QDialog& dialog) {
        window().watchDialog().sourceBox()->setText(QString::fromStdString(in));
        window().watchDialog().destination().setFolderText(QString::fromStdString(out));
        dialog.accept();
    });
    window().addWatch();
    // The new watch is added to the user's empty list, so the file now counts one record.
    EXPECT_THAT(test::readFile(ini), HasSubstr("record count2=1\r\n"));
    EXPECT_EQ(program->shutDown(), 0);
}

// Editing begins on row 0, and then a hand edit puts another watch in front of it. EndEditWatch(0)
// must still change the watch that was opened, which is now row 1, not the one now at row 0.
TEST_F(WatcherIniFollowTest, AnEditOpenWhileTheFileIsReadAgainChangesTheWatchItWasOpenedFor) {
    window().stopWatch();
    // The watch was stopped first, since editing is refused while a watch runs.
    ASSERT_TRUE(program->watches().BeginEditWatch(0));
    // By hand, a watch comes before the one being edited.
    watch::WatchList current, edited;
    watch::LoadWatchList(ini, current);
    std::string other = home.folder("other");
    edited.AddWatchRow({.sourcePath = other, .destination = jobs::ParseDestinationRule(out), .fileFilter = {"*.ppt", ""}});
    edited.AddWatchRow(current[0].definition());
    // joinCrLf writes CRLF line ends, unlike handWritten.
    test::writeFile(ini, joinCrLf(watch::WatchListLines(edited)));
    ASSERT_TRUE(test::processEventsUntil([&] { return program->watchList().size() == 2; }));

    watch::WatchDialogValues values;
    values.sourcePath = home.folder("elsewhere");
    values.destination.folder = out;
    program->watches().EndEditWatch(0, values);
    EXPECT_EQ(program->watchList()[0].sourcePath, other);
    EXPECT_EQ(program->watchList()[1].sourcePath, values.sourcePath);
    EXPECT_THAT(errors(), IsEmpty());
}

}  // namespace
}  // namespace pictavo::gui
