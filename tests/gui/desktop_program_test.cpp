/*
 * Tests the desktop program started over the fixture's fakes: what a first run shows and writes,
 * how set.ini and watcher.ini reach the window's controls and the watch rows, what shutdown saves
 * and returns, and how a held watcher lock keeps a second instance's watches stopped. Each test
 * writes its state files before calling start(), because the program reads them while it is built.
 * Checks then go through window() for widgets and through program for the watch list and shutdown.
 */
#include "desktop_fixture.h"

#include "gui/image_options_panel.h"
#include "gui/number_field.h"
#include "watch/watcher_ini.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using test::readFile;
using test::writeFile;

// Each test gets its own fixture and so its own temporary home; nothing carries over between
// tests.
class DesktopProgramTest : public ::testing::Test, public test::DesktopFixture {
protected:
    /// watcher.ini with one row per folder: checked as given, same-path rule, the JPG format.
    void writeWatchList(const std::vector<std::pair<std::string, bool>>& rows) {
        // Layout: a header "record count2=N", then six CRLF lines per row: the "1"/"0" check flag,
        // the folder, the rule "Same File Path", the filter, "No", and the format caption. For
        // example, two rows give the header plus twelve lines.
        std::string text = "record count2=" + std::to_string(rows.size()) + "\r\n";
        for (const auto& [folder, checked] : rows)
            text += std::string(checked ? "1" : "0") + "\r\n" + folder + "\r\nSame File Path\r\n*.ppt;*.pptx\r\nNo\r\n" +
                    "17=JPG/JPEG Files(*.jpg)\r\n";
        // Written where start() points the program's state folder, so it is read at start.
        writeFile(state("watcher.ini"), text);
    }
};

// No state files exist here, so every value comes from the defaults.
TEST_F(DesktopProgramTest, FirstRunShowsTheManualPageAndWritesTheDefaults) {
    start();
    EXPECT_EQ(window().windowTitle().toStdString(), "Pictavo 3.0 Build130220");
    EXPECT_EQ(window().size(), QSize(927, 629));
    ASSERT_EQ(window().formatBox()->count(), 5);
    EXPECT_EQ(window().formatBox()->currentIndex(), 0);
    EXPECT_EQ(window().formatBox()->itemText(0).toStdString(), "17=JPG/JPEG Files(*.jpg)");
    EXPECT_FALSE(window().formatPanel()->isHidden());
    EXPECT_EQ(window().pages()->currentIndex(), 0);
    EXPECT_EQ(window().pages()->tabText(0).toStdString(), "Manual Conversion");
    EXPECT_EQ(window().pages()->tabText(1).toStdString(), "Folder Watcher");

    // start() itself writes set.ini on a first run; no Language key is written when none was
    // stored.
    std::string ini = readFile(state("set.ini"));
    EXPECT_THAT(ini, HasSubstr("Auto Start Watch When Run=1"));
    EXPECT_THAT(ini, HasSubstr("Manual Destination File Format=17"));
    EXPECT_THAT(ini, HasSubstr("Jpeg Compression Quality=100"));
    EXPECT_THAT(ini, Not(HasSubstr("Language")));
    EXPECT_TRUE(prompt.boxes.empty());
}

// Format 19 lands at index 1 of the format box; "Jpeg Width Is Precent=0" switches only the width
// to pixels, so the height stays on percent.
TEST_F(DesktopProgramTest, StoredOptionsReachTheControlsAndCheckedWatchesStart) {
    std::string watched = home.folder("in");
    writeWatchList({{watched, true}, {watched, false}});
    writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nManual Destination File Format=19\r\nJpeg Width=640\r\n"
                                "Jpeg Width Is Precent=0\r\nCreate Log File=0\r\n");
    start();

    EXPECT_EQ(window().formatBox()->currentIndex(), 1);
    EXPECT_EQ(window().imagePanel()->width()->value(), 640);
    EXPECT_TRUE(window().imagePanel()->widthPixel()->isChecked());
    EXPECT_TRUE(window().imagePanel()->heightPercent()->isChecked());
    EXPECT_FALSE(window().action("CreateLogFile1")->isChecked());
    EXPECT_TRUE(window().action("AutoStart1")->isChecked());
    // A list with watches opens on the watcher page; the checked row runs.
    EXPECT_EQ(window().pages()->currentIndex(), 1);
    // The same folder twice gives two rows; only the first is checked, so only it runs.
    ASSERT_EQ(window().watchView()->model()->rowCount(), 2);
    EXPECT_EQ(program->watchList()[0].statusText(), "watching");
    EXPECT_EQ(program->watchList()[1].statusText(), "idle");
    EXPECT_EQ(window().watchView()->model()->index(0, 5).data().toString().toStdString(), "watching");
}

// The format is stored as 99, which the format table lacks; that single logged error is what
// shutDown returns below.
TEST_F(DesktopProgramTest, ShutdownSavesTheWatchesStopsThemAndReturnsTheErrorCount) {
    std::string watched = home.folder("in");
    writeWatchList({{watched, true}});
    // A stored format the table does not have is one recorded error.
    writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nManual Destination File Format=99\r\n");
    start();
    ASSERT_EQ(program->watchList()[0].statusText(), "watching");
    // A tick in the list reaches watcher.ini with the next save: the one of shutdown.
    auto* model = window().watchView()->model();
    // Unticking goes through the model; the ASSERT shows that watcher.ini still holds the row as
    // checked, so the change waits for the next save.
    model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    ASSERT_THAT(readFile(state("watcher.ini")), HasSubstr("record count2=1\r\n1\r\n" + watched));

    EXPECT_EQ(program->shutDown(), 1);
    EXPECT_THAT(readFile(state("watcher.ini")), HasSubstr("record count2=1\r\n0\r\n" + watched));
    EXPECT_EQ(program->watchList()[0].statusText(), "idle");
    EXPECT_FALSE(program->watchList()[0].running());
    // The converter is released exactly once by the shutdown.
    EXPECT_EQ(engine.releaseCalls, 1);
    EXPECT_THAT(readFile(state("error.log")), HasSubstr("Error, File Format 99 do not exist!"));
    // Shutting down twice (the program's destructor after an explicit shutdown) does it once.
    EXPECT_EQ(program->shutDown(), 1);
    EXPECT_EQ(engine.releaseCalls, 1);
}

TEST_F(DesktopProgramTest, AutoStartOffLeavesTheWatchesIdle) {
    std::string watched = home.folder("in");
    writeWatchList({{watched, true}});
    writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nAuto Start Watch When Run=0\r\n");
    start();
    EXPECT_EQ(program->watchList()[0].statusText(), "idle");
    EXPECT_FALSE(window().action("AutoStart1")->isChecked());
}

// The test holds the exclusive lock on watcher.ini.lock itself for the whole test, standing in for
// the first program of the same user.
TEST_F(DesktopProgramTest, ASecondProgramOfTheSameUserSaysSoAndKeepsItsWatchesStopped) {
    std::string watched = home.folder("in");
    writeWatchList({{watched, true}});
    FileLock first = FileLock::tryAcquire(state("watcher.ini.lock"), FileLock::Mode::Exclusive);
    ASSERT_TRUE(first.held());
    start();
    EXPECT_THAT(test::shownTexts(prompt), ElementsAre(std::string(watch::WatchesTakenText)));
    EXPECT_EQ(program->watchList()[0].statusText(), "idle");
    // Starting by hand is refused too and shows a second box.
    window().startWatch();
    EXPECT_EQ(program->watchList()[0].statusText(), "idle");
    EXPECT_EQ(prompt.boxes.size(), 2u);
}

}  // namespace
}  // namespace pictavo::gui
