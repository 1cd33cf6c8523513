/*
 * Drives the Watch page of the main window. A watch is added through an answered dialog, a deck
 * written into its source folder converts through the fixture's engine, and the result shows in
 * the view, in watcher.ini and in the watch log. A running watch refuses to be edited until it is
 * stopped, and an edited watch stays idle until it is started.
 */
#include "desktop_fixture.h"

#include "gui/destination_section.h"
#include "gui/main_window_texts.h"
#include "gui/history_combo.h"
#include "gui/watch_dialog.h"

#include <QPlainTextEdit>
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
using ::testing::SizeIs;

class WatchPageTest : public ::testing::Test, public test::DesktopFixture {
protected:
    // Starts the program, fills the dialog lists so the watch dialog has its choices, and brings
    // page 1, the watch view, to the front before each test.
    WatchPageTest() {
        start();
        window().fillDialogLists();
        window().pages()->setCurrentIndex(1);
    }

    // Must be called before the method that opens the dialog. It sets only the source and
    // destination, leaves every other field as the dialog filled it, and accepts.
    void answerWatchDialog(const std::string& source, const std::string& destination) {
        test::answerNextDialog([this, source, destination](QDialog& dialog) {
            WatchDialog& watch = window().watchDialog();
            watch.sourceBox()->setText(QString::fromStdString(source));
            watch.destination().setFolderText(QString::fromStdString(destination));
            dialog.accept();
        });
    }
    // Column 5 of the watch view holds the state text, such as "watching" or "idle".
    std::string status(int row) const {
        return window().watchView()->model()->index(row, 5).data().toString().toStdString();
    }
};

TEST_F(WatchPageTest, AnAddedWatchConvertsADeckCopiedIntoItsFolder) {
    std::string in = home.folder("in"), out = home.folder("out");
    answerWatchDialog(in, out);
    window().addWatch();
    ASSERT_EQ(window().watchView()->model()->rowCount(), 1);
    EXPECT_EQ(status(0), "watching");
    EXPECT_EQ(window().watchView()->model()->index(0, 1).data().toString().toStdString(), out);
    // The source, destination and file patterns sit on consecutive CRLF-ended lines.
    EXPECT_THAT(test::readFile(state("watcher.ini")), HasSubstr(in + "\r\n" + out + "\r\n" + PresentationPatterns + "\r\n"));

    test::writeFile(in + "deck.ppt", "deck");
    ASSERT_TRUE(test::processEventsUntil([&] { return engine.calls.size() == 1 && status(0) == "watching"; }));
    // The default format gives the converted deck a .jpg name in the destination folder.
    EXPECT_EQ(engine.calls[0].destination, out + "deck.jpg");
    EXPECT_THAT(window().findChild<QPlainTextEdit*>("MemoWatchLog")->toPlainText().toStdString(),
                HasSubstr("successfully convert " + in + "deck.ppt"));
}

TEST_F(WatchPageTest, EditingIsRefusedWhileTheWatchRunsAndStopWatchStopsTheSelectedRow) {
    std::string in = home.folder("in"), out = home.folder("out");
    answerWatchDialog(in, out);
    window().addWatch();
    // The edit is refused because the watch is still running, and the only prompt is this error.
    window().editWatch();
    EXPECT_THAT(test::shownTexts(prompt),
                ElementsAre("Error, Before you edit this folder watcher, you must stop this folder watcher"));

    window().stopWatch();
    EXPECT_EQ(status(0), "idle");
    std::string other = home.folder("other");
    answerWatchDialog(other, out);
    window().editWatch();
    EXPECT_EQ(program->watchList()[0].sourcePath, other);
    EXPECT_EQ(status(0), "idle");  // an edited watch is not started
    window().startWatch();
    EXPECT_EQ(status(0), "watching");
}

}  // namespace
}  // namespace pictavo::gui
