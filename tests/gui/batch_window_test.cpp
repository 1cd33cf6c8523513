// The window during a batch, driven through its window as a person would: real boxes, real clicks.

#include "desktop_fixture.h"

#include "gui/destination_section.h"
#include "gui/dialog_hosts.h"
#include "gui/history_combo.h"
#include "gui/watch_dialog.h"
#include "gui/image_options_panel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;
using ::testing::StartsWith;

/// A left click at the middle of widget, handed to its window as the window system would: Qt gives
/// it to the window object first, then to the widget under the mouse.
void clickThroughWindow(QWidget& widget) {
    QWidget* top = widget.window();
    const QPoint at = widget.mapTo(top, widget.rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

class BatchWindowTest : public ::testing::Test, public test::DesktopFixture {
protected:
    BatchWindowTest() {
        start(nullptr, &boxes);
        window().show();
    }

    /// Clicks a button in each of the next boxes once it is open; a box the click does not close
    /// is closed all the same (so the test ends) and recorded as not taken.
    void clickInNextBoxes(std::vector<QMessageBox::StandardButton> buttons) {
        if (buttons.empty()) return;
        test::answerNextDialog([this, buttons](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_TRUE(box);
            shown.push_back(box->text().toStdString());
            clickInNextBoxes({buttons.begin() + 1, buttons.end()});
            clickThroughWindow(*box->button(buttons[0]));
            if (!box->isVisible()) return;
            notTaken.push_back(box->text().toStdString());
            box->done(buttons[0]);
        });
    }
    /// The Stop button of the manual page's tool bar.
    QWidget& convertButton() const {
        auto* bar = window().findChild<QToolBar*>("ToolBarManual");
        return *bar->widgetForAction(window().findChild<QAction*>("ToolButtonConvert1"));
    }
    std::vector<std::string> threeFiles() {
        std::vector<std::string> decks;
        for (const char* name : {"a.ppt", "b.ppt", "c.ppt"}) {
            decks.push_back(home.file(std::string("talks/") + name, "deck"));
            program->manualList().AddManualRow(true, decks.back(), {}, {});
        }
        return decks;
    }

    QtUserPrompt boxes{&pump};
    std::vector<std::string> shown, notTaken;
};

TEST_F(BatchWindowTest, StopDuringAThreeFileListEndsAfterTheFileUnderWayAndEveryBoxTakesClicks) {
    const auto decks = threeFiles();
    struct Seen {
        std::string convertText, toolText;
        bool addFiles, format, help, resultLog;
    };
    std::vector<Seen> seen;
    engine.during = [&] {
        seen.push_back({window().action("Convert1")->text().toStdString(),
                        window().findChild<QAction*>("ToolButtonConvert1")->text().toStdString(),
                        window().action("AddFiles1")->isEnabled(), window().formatPanel()->isEnabled(),
                        window().action("Contents1")->isEnabled(), window().action("Viewresultlog1")->isEnabled()});
        if (engine.calls.empty()) {
            clickThroughWindow(convertButton());
            // Greyed once taken, until the question comes.
            EXPECT_FALSE(window().action("Convert1")->isEnabled());
            clickInNextBoxes({QMessageBox::Yes, QMessageBox::Ok});
        }
    };
    window().convert();
    EXPECT_THAT(engine.calls, SizeIs(1));
    EXPECT_EQ(engine.calls[0].source, decks[0]);
    ASSERT_THAT(seen, SizeIs(1));
    EXPECT_EQ(seen[0].convertText, "Stop");
    EXPECT_EQ(seen[0].toolText, "Stop");
    EXPECT_FALSE(seen[0].addFiles);
    EXPECT_FALSE(seen[0].format);
    EXPECT_TRUE(seen[0].help);
    EXPECT_TRUE(seen[0].resultLog);
    EXPECT_THAT(shown, ElementsAre("Do you want to stop this conversion?", StartsWith("OK, Convert Complete!")));
    EXPECT_THAT(notTaken, SizeIs(0));
    // The idle look is back.
    EXPECT_EQ(window().action("Convert1")->text().toStdString(), "Convert");
    EXPECT_TRUE(window().action("AddFiles1")->isEnabled());
    EXPECT_TRUE(window().imagePanel()->isEnabled());

    // No goes on with the rest; the closing box's OK takes the click.
    engine.calls.clear();
    shown.clear();
    engine.during = [&] {
        if (engine.calls.empty()) {
            clickThroughWindow(*window().manualView()->viewport());  // the press in the window asks too
            clickInNextBoxes({QMessageBox::No, QMessageBox::Ok});
        }
    };
    window().convert();
    EXPECT_THAT(engine.calls, SizeIs(3));
    EXPECT_THAT(shown, ElementsAre("Do you want to stop this conversion?", StartsWith("OK, Convert Complete!")));
    EXPECT_TRUE(window().action("Convert1")->isEnabled());
    EXPECT_THAT(notTaken, SizeIs(0));
}

TEST_F(BatchWindowTest, TheBarCountsTheFilesOfAFolderRowAndIsNeverBusy) {
    // Qt shows a range of 0..0 as endless busy stripes.
    auto busy = [this] { return window().progressBar()->maximum() == window().progressBar()->minimum(); };
    EXPECT_FALSE(busy()) << "at start";
    clickInNextBoxes({QMessageBox::Ok});
    window().convert();  // an empty list
    EXPECT_FALSE(busy()) << "after an empty Convert";
    EXPECT_EQ(window().progressBar()->value(), 0);

    std::string talks = home.folder("talks");
    for (const char* name : {"1.ppt", "2.ppt", "3.ppt", "4.ppt", "5.ppt"}) home.file(std::string("talks/") + name, "deck");
    program->manualList().AddManualRow(true, talks, {false, {"*.ppt"}, ""}, {});
    std::vector<std::pair<int, int>> bar;
    engine.during = [&] {
        bar.emplace_back(window().progressBar()->value(), window().progressBar()->maximum());
        if (bar.size() == 5) clickInNextBoxes({QMessageBox::Ok});
    };
    window().convert();
    // The files finished before the one under way, out of all five from the first file on.
    EXPECT_THAT(bar, ElementsAre(std::pair{0, 5}, std::pair{1, 5}, std::pair{2, 5}, std::pair{3, 5}, std::pair{4, 5}));
    EXPECT_EQ(window().progressBar()->value(), 0);
    EXPECT_FALSE(busy());
    EXPECT_THAT(notTaken, SizeIs(0));
}

TEST_F(BatchWindowTest, TheFirstRowStartsTheOfficeInTheBackgroundAndAWindowThatOnlyLooksStartsNone) {
    auto panel = [this] { return window().manualStatus(1)->text().toStdString(); };
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(engine.ensureCalls, 0) << "no rows, no office";

    program->manualList().AddManualRow(true, home.file("a.ppt", "deck"), {}, {});
    EXPECT_EQ(engine.ensureCalls, 1);
    EXPECT_EQ(panel(), "Starting the office...");
    EXPECT_TRUE(test::processEventsUntil([&] { return panel().empty(); }));
    program->manualList().AddManualRow(true, home.file("b.ppt", "deck"), {}, {});
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(engine.ensureCalls, 1) << "started once";
}

class WatchWarmUpTest : public ::testing::Test, public test::DesktopFixture {};

TEST_F(WatchWarmUpTest, AStartedWatchStartsTheOffice) {
    const std::string in = home.folder("in"), out = home.folder("out");
    start();
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(engine.ensureCalls, 0) << "no watch runs";
    test::answerNextDialog([&](QDialog& dialog) {
        window().watchDialog().sourceBox()->setText(QString::fromStdString(in));
        window().watchDialog().destination().setFolderText(QString::fromStdString(out));
        dialog.accept();
    });
    window().addWatch();  // an added watch runs at once
    EXPECT_EQ(engine.ensureCalls, 1);
}

}  // namespace
}  // namespace pictavo::gui
