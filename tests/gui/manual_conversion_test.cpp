/*
 * Tests the manual page: adding files and folders through their dialogs, drops, running a batch,
 * stopping it with a mouse press, and sorting. The fixture's fakes script the user's part.
 * `files.answer` is what the file dialog returns, `answerNextDialog` handles the next modal
 * dialog, `engine.calls` records each conversion and `prompt` records each message box. A dialog's
 * handler must be registered before the command that opens that dialog.
 */
#include "desktop_fixture.h"

#include "gui/destination_dialogs.h"
#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "gui/list_models.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

class ManualConversionTest : public ::testing::Test, public test::DesktopFixture {
protected:
    ManualConversionTest() { start(); }

    /// Answers "Set Destination File Path" with a specified folder.
    void answerDestination(const std::string& folder) {
        // Registers a handler for the next modal dialog, so this must be called before the command
        // that opens the destination dialog. The handler picks the specified-path choice, fills in
        // the folder and accepts.
        test::answerNextDialog([this, folder](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Set Destination File Path");
            window().destinationDialog().destination().specifiedPath()->click();
            window().destinationDialog().destination().setFolderText(QString::fromStdString(folder));
            dialog.accept();
        });
    }
    /// A column's whole texts (the cells show them on one line).
    std::vector<std::string> column(int index) const {
        std::vector<std::string> texts;
        auto* model = window().manualView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(model->index(row, index).data(ListTableModel::WholeTextRole).toString().toStdString());
        return texts;
    }
    std::string memo() const {
        return window().findChild<QPlainTextEdit*>("MemoManualLog")->toPlainText().toStdString();
    }
};

TEST_F(ManualConversionTest, AddFilesAsksForTheDestinationAndConvertsTheRowsAsABatch) {
    std::string a = home.file("talks/a.ppt", "deck"), b = home.file("talks/b.pptx", "deck");
    std::string out = home.folder("out");
    files.answer = {a, b};
    answerDestination(out);
    window().addFiles();

    ASSERT_THAT(files.offered, SizeIs(1));
    // One file dialog was shown, offering six filters. The first is the presentation filter, and
    // the fourth accepts every file.
    ASSERT_THAT(files.offered[0], SizeIs(6));
    EXPECT_EQ(files.offered[0][0].caption, "PowerPointer Files(*.ppt;*.pptx;*.pps)");
    EXPECT_EQ(files.offered[0][3].patterns, "*.*");
    EXPECT_THAT(column(0), ElementsAre(a, b));
    EXPECT_THAT(column(1), ElementsAre(out, out));
    // The Size column shows `"4"` because each file holds the four bytes of `"deck"`.
    EXPECT_THAT(column(4), ElementsAre("4", "4"));
    // The last row added is the one selected.
    EXPECT_EQ(window().manualView()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(window().manualView()->selectionModel()->selectedRows()[0].row(), 1);

    window().convert();
    ASSERT_THAT(engine.calls, SizeIs(2));
    // Each destination is the chosen folder plus the source's base name with `.jpg`.
    EXPECT_EQ(engine.calls[0].destination, out + "a.jpg");
    EXPECT_EQ(engine.calls[1].destination, out + "b.jpg");
    EXPECT_THAT(test::shownTexts(prompt),
                ElementsAre("OK, Convert Complete!\n\nPictures of the last presentation:\n" + out + "b"));
    EXPECT_THAT(memo(), HasSubstr("successfully convert " + a + " to " + out + "a.jpg"));
    // After the batch, the progress bar is back at 0 and the second status panel is empty.
    EXPECT_EQ(window().progressBar()->value(), 0);
    EXPECT_EQ(window().manualStatus(1)->text().toStdString(), "");
}

TEST_F(ManualConversionTest, CancellingEitherDialogOfAddFilesAddsNothing) {
    // With no `files.answer` set, the file dialog returns nothing.
    window().addFiles();  // the file dialog cancelled
    files.answer = {home.file("a.ppt", "deck")};
    test::answerNextDialog([](QDialog& dialog) { dialog.reject(); });
    window().addFiles();
    EXPECT_EQ(window().manualView()->model()->rowCount(), 0);
    // The file dialog was shown both times. The second attempt stopped at the rejected destination
    // dialog and added no row.
    EXPECT_THAT(files.offered, SizeIs(2));
}

TEST_F(ManualConversionTest, AddFoldersTurnsTheFilterSeparatorsIntoLineBreaks) {
    std::string talks = home.folder("talks");
    window().fillDialogLists();
    test::answerNextDialog([&](QDialog& dialog) {
        auto& folder = window().selectFolderDialog();
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Add Sub-Folders");
        // `fillDialogLists` put eight entries in the file type box before the dialog opened.
        EXPECT_EQ(folder.fileTypeBox()->count(), 8);
        folder.sourceBox()->setText(QString::fromStdString(talks));
        folder.fileTypeBox()->setText("*.ppt, *.pps");
        folder.excludeBox()->setText("draft");
        folder.yesSubFolders()->click();
        dialog.accept();
    });
    window().addFolders();
    EXPECT_THAT(column(0), ElementsAre(talks));
    // The comma in `"*.ppt, *.pps"` becomes a line break and the following space stays, giving
    // `"*.ppt\n *.pps"`. Choosing sub-folders gives `"Convert"`, and the exclude text is wrapped
    // as `<-draft->`.
    EXPECT_THAT(column(2), ElementsAre("Convert(*.ppt\n *.pps)<-draft->"));
}

TEST_F(ManualConversionTest, ADropAsksEachDialogOnceForAllItsItems) {
    std::string one = home.folder("one"), two = home.folder("two");
    std::string file = home.file("deck.ppt", "deck");
    std::string out = home.folder("out");
    int asked = 0;
    test::answerNextDialog([&](QDialog& dialog) {
        ++asked;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Add Sub-Folders");
        // The dropped folder shows in the source box.
        EXPECT_EQ(window().selectFolderDialog().sourceBox()->text().toStdString(), one);
        window().selectFolderDialog().fileTypeBox()->setText("*.ppt;*.pps");
        // Registered while the folder dialog is open, so it answers the destination dialog that
        // follows for the dropped file.
        answerDestination(out);
        dialog.accept();
    });
    window().dropPaths({one, file, two});
    // Both dropped folders share one answer from a single folder dialog.
    EXPECT_EQ(asked, 1);
    EXPECT_THAT(column(0), ElementsAre(one, file, two));
    EXPECT_THAT(column(1), ElementsAre("Same File Path", out, "Same File Path"));
    // Here sub-folders were not chosen, so the folder rows read `"No Convert"`, and the `;`
    // separator also becomes a line break. The file row has no sub-folder text.
    EXPECT_THAT(column(2), ElementsAre("No Convert(*.ppt\n*.pps)", "", "No Convert(*.ppt\n*.pps)"));
}

TEST_F(ManualConversionTest, CancellingTheDropsQuestionEndsTheWholeDrop) {
    std::string one = home.folder("one"), two = home.folder("two");
    test::answerNextDialog([](QDialog& dialog) { dialog.reject(); });
    window().dropPaths({one, two});
    // Rejecting the folder question adds neither folder.
    EXPECT_EQ(window().manualView()->model()->rowCount(), 0);
}

TEST_F(ManualConversionTest, AMousePressDuringAFolderRowAsksToStopAndYesEndsItsSearch) {
    std::string talks = home.folder("talks");
    home.file("talks/a.ppt", "deck");
    home.file("talks/b.ppt", "deck");
    // A checked folder row whose search looks for `*.ppt`.
    program->manualList().AddManualRow(true, talks, {false, {"*.ppt"}, ""}, {});
    window().show();

    // The press waits in the queue and arrives at the first point the batch lets events in.
    QPoint centre = window().rect().center();
    // Posted, not sent, so the press waits in the event queue until the batch next processes
    // events.
    QApplication::postEvent(window().manualView()->viewport(),
                            new QMouseEvent(QEvent::MouseButtonPress, QPointF(centre), QPointF(centre),
                                            window().mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                                            Qt::NoModifier));
    window().convert();

    // The stop came before the engine was called for either file.
    EXPECT_TRUE(engine.calls.empty());
    ASSERT_THAT(prompt.boxes, SizeIs(2));
    EXPECT_EQ(prompt.boxes[0].caption, "Confirm");
    EXPECT_EQ(prompt.boxes[0].text, "Do you want to stop this conversion?");
    EXPECT_EQ(prompt.boxes[1].text, "OK, Convert Complete!");

    // Once the batch has ended, a press is an ordinary click again.
    window().convert();
    // The second run is not interrupted, and the folder search finds both decks.
    EXPECT_THAT(engine.calls, SizeIs(2));
}

TEST_F(ManualConversionTest, SortingByAColumnFlipsTheDirectionOnEveryClick) {
    for (const char* name : {"b.ppt", "a.ppt", "c.ppt"})
        program->manualList().AddManualRow(true, home.file(name, "x"), {}, {});
    // Worked example: the first click on column 0 sorts a, b, c ascending. Column 4 (Size) keeps
    // that order because every file holds `"x"`. Returning to column 0 sorts ascending again, and
    // a second click there flips to c, b, a.
    window().sortManual(0);
    EXPECT_THAT(column(0), ElementsAre(home.path() + "a.ppt", home.path() + "b.ppt", home.path() + "c.ppt"));
    window().sortManual(4);
    EXPECT_THAT(column(0), ElementsAre(home.path() + "a.ppt", home.path() + "b.ppt", home.path() + "c.ppt"));
    window().sortManual(0);
    EXPECT_THAT(column(0), ElementsAre(home.path() + "a.ppt", home.path() + "b.ppt", home.path() + "c.ppt"));
    window().sortManual(0);
    EXPECT_THAT(column(0), ElementsAre(home.path() + "c.ppt", home.path() + "b.ppt", home.path() + "a.ppt"));
}

}  // namespace
}  // namespace pictavo::gui
