// The tray icon through a fake tray: its looks while watches wait and convert, its clicks, its
// menu, the window hidden on minimising, and desktops without a tray.

#include "desktop_fixture.h"

#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "gui/main_window_texts.h"
#include "gui/tray_icon.h"
#include "gui/watch_dialog.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QComboBox>
#include <QTreeView>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The tray tip expected after an interactive start with no watch running. Tray-only starts expect
// an empty tip instead, as StartsBehindTheTrayOrMinimisedWhereThereIsNone checks case by case.
const std::string IdleHint = "Idle, Pictavo 3.0 Build130220";

// Each test builds the program through the fixture's start() and then reads the fake tray `tray`
// to see what the icon was given: how often it was shown, its tip, its pictures and its messages.
// Tests that loop call program.reset() at the end of each pass so that the next start() builds a
// fresh program, while the fake tray lives on between passes.
class TrayTest : public ::testing::Test, public test::DesktopFixture {
protected:
    /// A checked watch on a folder of its own, started with the program.
    std::string watchedFolder() {
        // Must be called before start(), because the program reads watcher.ini only as it starts.
        // Callers append file names straight onto the returned folder, so it has to end with a
        // separator.
        std::string in = home.folder("in");
        // One record follows the count line, with each field on its own CRLF-ended line. The
        // source folder is the value returned to the caller, so files written there are what the
        // watch picks up.
        test::writeFile(state("watcher.ini"), "record count2=1\r\n1\r\n" + in +
                                                  "\r\nSame File Path\r\n*.ppt;*.pptx\r\nNo\r\n17=JPG/JPEG Files(*.jpg)\r\n");
        return in;
    }
    // Walks the tray menu in order and keeps only the items whose visibility matches the argument,
    // writing separators as "-". This lets one test compare the shown menu and another compare the
    // hidden items.
    std::vector<std::string> menuTexts(bool visible) const {
        std::vector<std::string> texts;
        for (QAction* item : tray.menu->actions())
            if (item->isVisible() == visible) texts.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return texts;
    }
    // Looks items up by object name, such as "Minimize1", not by their shown text. findChild
    // returns null when no child has that name.
    QAction* menuItem(const char* name) const { return tray.menu->findChild<QAction*>(name); }
};

// The fake engine's during hook runs in the middle of the conversion. The test takes its snapshot
// there, because once the conversion ends the tray goes back to the still picture and the watching
// hint.
TEST_F(TrayTest, AConvertingWatchAnimatesTheIconAndNamesTheFile) {
    const std::string in = watchedFolder();
    gui::TrayPicture during{};
    std::string tipDuring;
    engine.during = [&] {
        during = tray.picture();
        tipDuring = tray.tip.toStdString();
    };
    start();
    program->show();
    EXPECT_EQ(tray.shown, 1);
    EXPECT_EQ(tray.tip.toStdString(), "watching, Pictavo 3.0 Build130220");

    test::writeFile(in + "deck.ppt", "deck");
    // Both conditions are needed. The engine's call count reaches 1 before the tray has stopped
    // animating, so waiting on the count alone would check the idle state too early.
    ASSERT_TRUE(test::processEventsUntil([&] { return engine.calls.size() == 1 && !program->tray().animated(); }));
    // Frame1 is the first animation frame, so the snapshot was taken before the frame timer
    // advanced the picture.
    EXPECT_EQ(during, gui::TrayPicture::Frame1);
    EXPECT_EQ(tipDuring, "converting " + in + "deck.ppt, Pictavo 3.0 Build130220");
    // Back to waiting: the still picture and the watching hint.
    EXPECT_EQ(tray.picture(), gui::TrayPicture::Idle);
    EXPECT_EQ(tray.tip.toStdString(), "watching, Pictavo 3.0 Build130220");

    // Selecting every row and then calling stopWatch leaves no watch running, and the tray then
    // shows Stopped rather than Idle.
    window().watchView()->selectAll();
    window().stopWatch();
    EXPECT_EQ(tray.picture(), gui::TrayPicture::Stopped);
}

// An interval of at least 200 ms keeps the rate at five frames a second or fewer. The wait allows
// up to 10 s for seven pictures to be recorded.
TEST_F(TrayTest, TheAnimationCyclesItsFramesNoFasterThanFiveASecond) {
    start();
    EXPECT_GE(TrayIcon::FrameInterval, std::chrono::milliseconds(200));
    program->tray().setAnimated(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return tray.pictures.size() >= 7; }, 10000));
    using P = gui::TrayPicture;
    // Element 0 is the picture set before the animation began, so it is skipped. The next six show
    // four frames that wrap back to Frame1 after Frame4.
    EXPECT_THAT(std::vector<P>(tray.pictures.begin() + 1, tray.pictures.begin() + 7),
                ElementsAre(P::Frame1, P::Frame2, P::Frame3, P::Frame4, P::Frame1, P::Frame2));
    program->tray().setAnimated(false);
    // Turning the animation off puts the still Idle picture back at once, with no events processed
    // in between.
    EXPECT_EQ(tray.picture(), P::Idle);
}

// After a tray-only start the icon is shown once and the window stays hidden. The watch still
// converts, but the tip stays empty and the picture never leaves Idle.
TEST_F(TrayTest, StartedWithMinTheIconHasNoHintAndTheWatchesLeaveItAlone) {
    const std::string in = watchedFolder();
    startMode = DesktopStart::TrayOnly;
    start();
    // show() returns a note for the user. It is empty here; the no-tray starts below return text
    // containing "no system tray".
    EXPECT_EQ(program->show(), "");
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(tray.shown, 1);
    test::writeFile(in + "deck.ppt", "deck");
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return engine.calls.size() == 1 && program->watchList()[0].statusText() == "watching"; }));
    EXPECT_EQ(tray.tip.toStdString(), "");
    // A single recorded picture means that no animation frame was set during the conversion.
    EXPECT_THAT(tray.pictures, ElementsAre(gui::TrayPicture::Idle));
}

// Each case starts a fresh tray-only program. Trigger and MiddleClick make the window visible and
// not minimised, while Context and DoubleClick leave it hidden.
TEST_F(TrayTest, LeftAndMiddleClicksRestoreTheWindowOtherClicksDoNot) {
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool restores;
    };
    for (const Case& c : {Case{QSystemTrayIcon::Trigger, true}, Case{QSystemTrayIcon::MiddleClick, true},
                          Case{QSystemTrayIcon::Context, false}, Case{QSystemTrayIcon::DoubleClick, false}}) {
        startMode = DesktopStart::TrayOnly;
        start();
        program->show();
        ASSERT_FALSE(window().isVisible());
        tray.click(c.reason);
        // The activation reason is streamed on failure, so the failing case can be told apart
        // inside the loop.
        EXPECT_EQ(window().isVisible(), c.restores) << c.reason;
        EXPECT_FALSE(window().isMinimized()) << c.reason;
        program.reset();
    }
}

TEST_F(TrayTest, TheMenuRestoresMinimisesAddsAWatchAndExits) {
    start();
    program->show();
    // The visible menu in order: two window items, Add Watch and Exit, with separators between
    // them. The hidden option items are checked in HiddenItemsKeepTheOptionMenusCheckMarks.
    EXPECT_THAT(menuTexts(true), ElementsAre("Restore", "Minimize", "-", "Add Watch", "-", "Exit"));

    // Minimize hides the window through the event loop, hence the wait. Restore makes it visible
    // and not minimised by the time trigger() returns.
    menuItem("Minimize1")->trigger();
    ASSERT_TRUE(test::processEventsUntil([&] { return !window().isVisible(); }));
    menuItem("Restore1")->trigger();
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().isMinimized());

    // The handler must be installed before the trigger, because trigger() runs the dialog's own
    // loop. Rejecting the dialog adds no watch.
    test::answerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Add Watch");
        dialog.reject();
    });
    menuItem("AddWatch2")->trigger();

    // The spy is created before Exit is triggered. A count of exactly 1 means the window announced
    // that it was closing once.
    QSignalSpy closing(&window(), &MainWindow::closing);
    menuItem("Exit2")->trigger();
    EXPECT_EQ(closing.count(), 1);
}

// set.ini is written before start(). The hidden tray items mirror the Option menu, and each one's
// check mark follows the matching window action in both directions.
TEST_F(TrayTest, HiddenItemsKeepTheOptionMenusCheckMarks) {
    test::writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nAuto Start Watch When Run=0\r\n"
                                      "Delete Source File After Conversion=1\r\n");
    start();
    // These items are in the tray menu but hidden, in this order, with a separator before the two
    // watch items.
    EXPECT_THAT(menuTexts(false), ElementsAre("Auto Run At System Startup", "Auto Start Watch When Run",
                                              "Delete Source File After Conversion", "-", "Start Watch", "Stop Watch"));
    // The tray items have object names of their own (AutoStartwhenRun1 beside the window's
    // AutoStart1), so each pair is matched by name here.
    EXPECT_FALSE(menuItem("AutoStartwhenRun1")->isChecked());
    EXPECT_TRUE(menuItem("DeleteSourceFileAfterConversion2")->isChecked());
    EXPECT_FALSE(menuItem("AutoRunAtStartup1")->isChecked());

    // Setting the option through the window's action also puts the check mark on the hidden tray
    // item.
    window().action("AutoStart1")->trigger();
    EXPECT_TRUE(menuItem("AutoStartwhenRun1")->isChecked());
    // Triggered, a hidden item does what the Option menu's does, and both show it.
    menuItem("DeleteSourceFileAfterConversion2")->trigger();
    // set.ini started with the option at 1. One trigger of the tray item clears both check marks
    // and stores 0.
    EXPECT_FALSE(window().action("DeleteSourceFileAfterConversion1")->isChecked());
    EXPECT_FALSE(menuItem("DeleteSourceFileAfterConversion2")->isChecked());
    EXPECT_THAT(test::readFile(state("set.ini")), ::testing::HasSubstr("Delete Source File After Conversion=0"));
}

// With a tray, minimising hides the window and the icon is shown once. Without one, the window
// stays visible on the task bar and no icon is ever shown. tray.shown is reset by hand because the
// fake tray outlives each program.
TEST_F(TrayTest, MinimisingHidesTheWindowOnlyWhereATrayCanBringItBack) {
    for (bool hasTray : {true, false}) {
        tray.hasTray = hasTray;
        start();
        program->show();
        window().showMinimized();
        // A timed wait of 300 ms. In the no-tray pass the condition never comes true, so its
        // result is deliberately not asserted.
        test::processEventsUntil([&] { return !window().isVisible(); }, 300);
        EXPECT_EQ(window().isVisible(), !hasTray) << hasTray;
        EXPECT_EQ(tray.shown, hasTray ? 1 : 0);
        program.reset();
        tray.shown = 0;
    }
}

// Each row gives start mode, Minimized TrayIcon option and tray presence, followed by the expected
// visible, minimised and note flags. For example, an interactive start with the option set and a
// tray gives a hidden window and no note. The same start without a tray gives a visible, minimised
// window and a "no system tray" note.
TEST_F(TrayTest, StartsBehindTheTrayOrMinimisedWhereThereIsNone) {
    struct Case {
        DesktopStart mode;
        bool minimizedTrayIcon, hasTray;
        bool visible, minimized, note;
    };
    const Case cases[] = {
        {DesktopStart::Interactive, false, true, true, false, false},
        {DesktopStart::Interactive, true, true, false, false, false},
        {DesktopStart::TrayOnly, false, true, false, false, false},
        {DesktopStart::Interactive, false, false, true, false, false},
        {DesktopStart::Interactive, true, false, true, true, true},
        {DesktopStart::TrayOnly, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tray-only " << (c.mode == DesktopStart::TrayOnly) << " minimized option "
                                        << c.minimizedTrayIcon << " tray " << c.hasTray);
        test::writeFile(state("set.ini"), std::string("[Veltrana\\Pictavo]\r\nMinimized TrayIcon=") +
                                              (c.minimizedTrayIcon ? "1" : "0") + "\r\n");
        // A new fake tray for every case, so that shown counts, tip and pictures do not carry over
        // from the case before.
        tray = test::FakeTrayView{};
        tray.hasTray = c.hasTray;
        startMode = c.mode;
        start();
        const std::string note = program->show();
        EXPECT_EQ(window().isVisible(), c.visible);
        EXPECT_EQ(window().isMinimized(), c.minimized);
        EXPECT_EQ(note.empty(), !c.note) << note;
        if (c.note) {
            EXPECT_THAT(note, ::testing::HasSubstr("no system tray"));
        }
        // The tip is the idle hint only for interactive starts. Tray-only starts leave it empty
        // whether or not a tray exists.
        EXPECT_EQ(tray.tip.toStdString(), c.mode == DesktopStart::Interactive ? IdleHint : "");
        program.reset();
    }
}

// The bound on TrayPollInterval limits how long a late panel waits for the icon. The test calls
// checkForTray() directly instead of waiting for that timer.
TEST_F(TrayTest, ATrayThatComesLateGetsTheIconAndTheWindowThatWaitedForIt) {
    EXPECT_LE(TrayIcon::TrayPollInterval, std::chrono::seconds(10));
    tray.hasTray = false;
    startMode = DesktopStart::TrayOnly;
    start();
    EXPECT_THAT(program->show(), ::testing::HasSubstr("no system tray"));
    EXPECT_TRUE(window().isMinimized());
    // waitingForTray() stays true while the icon could not be shown and the program keeps checking
    // for a tray.
    EXPECT_TRUE(program->tray().waitingForTray());
    // A check made while there is still no tray changes nothing: the icon is still not shown.
    program->tray().checkForTray();
    EXPECT_EQ(tray.shown, 0);

    // The panel starts: the icon appears and the window that waited minimised goes behind it.
    tray.hasTray = true;
    // The first check that finds a tray shows the icon once and ends the waiting. It also hides
    // the window that a tray-only start had left minimised.
    program->tray().checkForTray();
    EXPECT_EQ(tray.shown, 1);
    EXPECT_FALSE(program->tray().waitingForTray());
    ASSERT_TRUE(test::processEventsUntil([&] { return !window().isVisible(); }));
    tray.click(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window().isVisible());
    // From now on minimising hides, as the icon can bring the window back.
    window().showMinimized();
    EXPECT_TRUE(test::processEventsUntil([&] { return !window().isVisible(); }));
}

// Here the start is interactive and the window was shown. With no tray, minimising leaves it on
// the task bar. When a tray appears later, the window is not hidden, unlike the window left
// waiting by a tray-only start.
TEST_F(TrayTest, MinimisingBeforeTheLateTrayCameKeepsTheWindowOnTheTaskBar) {
    tray.hasTray = false;
    start();
    program->show();
    window().showMinimized();
    // Both timed waits are expected to run out, because the window is meant to stay visible.
    test::processEventsUntil([&] { return !window().isVisible(); }, 300);
    EXPECT_TRUE(window().isVisible());
    // An interactive start that was shown stays as the user left it when the tray comes.
    tray.hasTray = true;
    program->tray().checkForTray();
    test::processEventsUntil([&] { return !window().isVisible(); }, 300);
    EXPECT_TRUE(window().isVisible());
}

// The tray's clock is replaced so that the notice interval can be passed without waiting. Each
// failure raises the count shown in the tip, while a message naming the file is sent at most once
// per FailureNoticeInterval.
TEST_F(TrayTest, FailedWatchConversionsAreCountedInTheHintAndNamedAtMostOnceAMinute) {
    const std::string in = watchedFolder();
    // setClock captures `now` by reference, so adding to it moves the tray's time forward.
    auto now = std::chrono::steady_clock::now();
    start();
    program->tray().setClock([&] { return now; });
    program->show();
    const std::string watching = "watching, Pictavo 3.0 Build130220";
    // Writes a deck and waits for one more engine call and for the watch to be back at "watching".
    // It returns false on timeout, so each call is asserted. The counts below show that the names
    // with "fail" fail and fine.ppt converts.
    auto drop = [&](const std::string& name) {
        const std::size_t before = engine.calls.size();
        test::writeFile(in + name, "deck");
        return test::processEventsUntil([&] {
            return engine.calls.size() == before + 1 && program->watchList()[0].statusText() == "watching";
        });
    };
    ASSERT_TRUE(drop("one-fail.ppt"));
    // The tip is the watching hint, then a newline and the count of failures since the window was
    // last shown.
    EXPECT_EQ(tray.tip.toStdString(), watching + "\nFailed conversions since the window was last shown: 1");
    EXPECT_THAT(tray.messages, ElementsAre("Pictavo: Could not convert " + in + "one-fail.ppt"));

    ASSERT_TRUE(drop("two-fail.ppt"));
    ASSERT_TRUE(drop("fine.ppt"));
    EXPECT_EQ(tray.tip.toStdString(), watching + "\nFailed conversions since the window was last shown: 2");
    // Two failures within the interval raise the count but send no second message.
    EXPECT_EQ(tray.messages.size(), 1u);

    // Moving the clock on by exactly the interval allows the next failure to be named again.
    now += TrayIcon::FailureNoticeInterval;
    ASSERT_TRUE(drop("three-fail.ppt"));
    // The count keeps every failure since the window was last shown, including the one that sent
    // no message.
    EXPECT_EQ(program->tray().failuresUnseen(), 3);
    ASSERT_EQ(tray.messages.size(), 2u);
    EXPECT_EQ(tray.messages[1], "Pictavo: Could not convert " + in + "three-fail.ppt");

    // Seen: the count starts again.
    window().hide();
    // Showing the window marks the failures as seen. The count goes back to 0 and the tip back to
    // the plain hint.
    window().show();
    EXPECT_EQ(tray.tip.toStdString(), watching);
    EXPECT_EQ(program->tray().failuresUnseen(), 0);
}

// Add Watch is opened from the tray before the window was ever shown. The dialog still gets its
// filter list and its five formats, and preselects the stored format. Accepting it without a
// format is refused and the dialog stays open.
TEST_F(TrayTest, AddWatchFromTheTrayBeforeTheWindowWasShownHasItsListsAndNeedsAFormat) {
    test::writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nMinimized TrayIcon=1\r\nManual Destination File Format=19\r\n");
    start();
    program->show();
    ASSERT_FALSE(window().isVisible());
    const std::string in = home.folder("in"), out = home.folder("out");
    std::vector<std::string> filters;
    int formats = 0, selected = -1;
    bool openWithoutFormat = false;
    test::answerNextDialog([&](QDialog& dialog) {
        WatchDialog& watch = window().watchDialog();
        for (int i = 0; i < watch.filterBox()->count(); ++i) filters.push_back(watch.filterBox()->itemText(i).toStdString());
        formats = watch.formatBox()->count();
        selected = watch.formatBox()->currentIndex();
        watch.sourceBox()->setText(QString::fromStdString(in));
        watch.destination().setFolderText(QString::fromStdString(out));
        // Clearing the format makes accept() refuse, so the dialog is still visible afterwards.
        // reject() then closes it.
        watch.formatBox()->setCurrentIndex(-1);
        dialog.accept();
        openWithoutFormat = dialog.isVisible();
        dialog.reject();
    });
    menuItem("AddWatch2")->trigger();
    EXPECT_EQ(filters, sourceFilterList());
    EXPECT_EQ(formats, 5);
    // Index 1 is the stored format 19, as the saved "19=BMP Files(*.bmp)" below confirms.
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(openWithoutFormat);
    EXPECT_THAT(test::shownTexts(prompt), ElementsAre("Please select the destination file format"));
    EXPECT_TRUE(program->watchList().empty());
    // A refused watch is never written: watcher.ini does not exist yet.
    EXPECT_FALSE(std::filesystem::exists(state("watcher.ini")));

    // With its format the watch is saved and converts.
    test::answerNextDialog([&](QDialog& dialog) {
        window().watchDialog().formatBox()->setCurrentIndex(1);
        window().watchDialog().sourceBox()->setText(QString::fromStdString(in));
        window().watchDialog().destination().setFolderText(QString::fromStdString(out));
        dialog.accept();
    });
    menuItem("AddWatch2")->trigger();
    ASSERT_EQ(program->watchList().size(), 1u);
    EXPECT_THAT(test::readFile(state("watcher.ini")), ::testing::HasSubstr("19=BMP Files(*.bmp)"));
    test::writeFile(in + "deck.ppt", "deck");
    ASSERT_TRUE(test::processEventsUntil([&] { return engine.calls.size() == 1; }));
    // The destination gets its .bmp extension from format 19.
    EXPECT_EQ(engine.calls[0].destination, out + "deck.bmp");
}

}  // namespace
}  // namespace pictavo::gui
