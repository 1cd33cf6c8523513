// What a batch leaves the user to see: the folder of the pictures, the pictures themselves, and
// sources that went to the Trash rather than away for good.

#include "desktop_fixture.h"

#include "gui/dialog_hosts.h"
#include "gui/picture_preview.h"
#include "gui/source_deletion.h"
#include "shell/settings.h"
#include "support/scoped_env.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::gui {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

// Fixture that starts the desktop program in its constructor and reads the live window's manual
// list, log, preview strip and source-deletion action. DesktopFixture is a base, so it is built
// before the ScopedEnv members below, and home.path() is ready when they use it.
class ConversionResults : public ::testing::Test, public test::DesktopFixture {
protected:
    // start() runs in the constructor body, after both ScopedEnv members are set, so the program
    // sees HOME and XDG_DATA_HOME under the test's home from its first moment.
    ConversionResults() { start(); }

    // Sources deleted here never reach the Trash of whoever runs the tests.
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path() + "data"};
    // HOME points into the same temporary home, so nothing the program finds through HOME leads
    // outside it.
    test::ScopedEnv userHome{"HOME", home.path()};

    // Reads ToolTipRole of the row's first column; the tests expect the source path, a newline,
    // then a line naming where its pictures go.
    std::string toolTip(int row) const {
        auto* model = window().manualView()->model();
        return model->index(row, 0).data(Qt::ToolTipRole).toString().toStdString();
    }
    // Making a row current is what the preview follows; the tests then wait for the thumbnails'
    // folder to change.
    void selectRow(int row) const {
        window().manualView()->setCurrentIndex(window().manualView()->model()->index(row, 0));
    }
    // The memo holds the whole log text across conversions, so the tests match a substring rather
    // than the full text.
    std::string memo() const {
        return window().findChild<QPlainTextEdit*>("MemoManualLog")->toPlainText().toStdString();
    }
    SlideThumbnails& thumbnails() const { return window().picturePreview()->thumbnails(); }
    // trigger() toggles the checkable action as a menu click would, including any question it
    // asks.
    QAction& deleteSources() const { return *window().action("DeleteSourceFileAfterConversion1"); }
};

// Each picture is a single solid colour, so the hue of a thumbnail's middle pixel shows which file
// it came from. Parent folders are made first because saving the image does not make them. A
// failed ASSERT here returns only from this helper, and the calling test goes on.
void writePicture(const std::string& path, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
}

TEST_F(ConversionResults, TheClosingBoxNamesTheLastPicturesAndOpensTheirFolderOnRequest) {
    const std::string a = home.file("talks/a.ppt", "deck"), b = home.file("talks/b.pptx", "deck");
    program->manualList().AddManualRow(true, a, {}, {});
    program->manualList().AddManualRow(true, b, {}, {});
    window().convert();
    // The log keeps naming the destination file, as stored logs have it.
    EXPECT_THAT(memo(), HasSubstr("successfully convert " + b + " to " + home.path() + "talks/b.jpg"));
    ASSERT_THAT(prompt.boxes, SizeIs(1));
    // Example: the last source is talks/b.pptx, so its pictures folder is talks/b, a folder next
    // to the source named after its stem.
    EXPECT_EQ(prompt.boxes[0].text, "OK, Convert Complete!\n\nPictures of the last presentation:\n" + home.path() + "talks/b");
    EXPECT_THAT(prompt.offered, ElementsAre("Open Folder"));
    EXPECT_TRUE(opener.opened.empty());

    // The same list is converted again, this time pressing the offered button, which hands the
    // folder to the opener.
    prompt.pressOffered = true;
    window().convert();
    EXPECT_THAT(opener.opened, ElementsAre(home.path() + "talks/b"));

    // Nothing to open the folder with: the user is told, not left wondering.
    opener.works = false;
    window().convert();
    EXPECT_EQ(prompt.boxes.back().text, "Can not open " + home.path() + "talks/b");

    // A batch that made no pictures names none and offers nothing.
    prompt.boxes.clear();
    // Both records are cleared, so SizeIs(1) below counts only the box of the next batch.
    prompt.offered.clear();
    program->manualList().Delete({0, 1});
    program->manualList().AddManualRow(true, home.file("talks/fail.ppt", "deck"), {}, {});
    window().convert();
    ASSERT_THAT(prompt.boxes, SizeIs(1));
    EXPECT_THAT(prompt.boxes[0].text, Not(HasSubstr("Pictures")));
    EXPECT_TRUE(prompt.offered.empty());
}

TEST_F(ConversionResults, ARowsToolTipNamesWhereItsPicturesGo) {
    const std::string deck = home.file("talks/Quarterly Review.pptx", "deck");
    const std::string talks = home.folder("talks");
    const std::string out = home.folder("out");
    program->manualList().AddManualRow(true, deck, {}, {});
    // A folder row that sends its pictures to out rather than beside each source, so its tooltip
    // can name only the parent folder before any conversion.
    program->manualList().AddManualRow(true, talks, {true, {"*.pptx"}, ""}, {.sameFilePath = false, .folder = out});
    EXPECT_EQ(toolTip(0), deck + "\nPictures: " + home.path() + "talks/Quarterly Review");
    EXPECT_EQ(toolTip(1), talks + "\nPictures: a folder named after each presentation, under " + out);
    // Working out the tooltip made no folder.
    EXPECT_FALSE(fs::exists(home.path() + "talks/Quarterly Review"));

    window().convert();
    // Quarterly Review.pptx is the only *.pptx in talks, so after the batch the row names out +
    // "Quarterly Review" as its last presentation's folder.
    EXPECT_EQ(toolTip(1), talks + "\nPictures of its last presentation: " + out + "Quarterly Review");
}

TEST_F(ConversionResults, ThePreviewShowsTheSelectedRowsPicturesInSlideOrderAndOpensOne) {
    const std::string deck = home.file("talks/deck.pptx", "deck");
    const std::string pictures = home.path() + "talks/deck/";
    writePicture(pictures + "Slide10.jpg", {300, 400}, Qt::blue);
    writePicture(pictures + "Slide2.jpg", {400, 225}, Qt::green);
    writePicture(pictures + "Slide1.jpg", {400, 300}, Qt::red);
    writePicture(pictures + "Slide3.bmp", {40, 30}, Qt::yellow);
    writePicture(pictures + "cover.jpg", {40, 30}, Qt::black);
    home.file("talks/deck/Slide4.txt", "not a picture");
    // Row 0 is a deck with no pictures folder, and row 1 is the deck whose folder holds the
    // pictures above.
    program->manualList().AddManualRow(true, home.file("talks/other.pptx", "deck"), {}, {});
    program->manualList().AddManualRow(true, deck, {}, {});
    window().resize(900, 700);
    window().show();

    selectRow(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return thumbnails().folder() == QString::fromStdString(home.path() + "talks/other"); }));
    EXPECT_EQ(thumbnails().rowCount(), 0);

    selectRow(1);
    ASSERT_TRUE(test::processEventsUntil([&] { return thumbnails().rowCount() == 4; }));
    std::vector<std::string> names;
    for (int row = 0; row < 4; ++row) names.push_back(fs::path(thumbnails().picture(row).toStdString()).filename());
    // Slides sort by their number, so Slide10 comes after Slide3 and not after Slide1 as plain
    // text order would put it. cover.jpg and Slide4.txt are not listed.
    EXPECT_THAT(names, ElementsAre("Slide1.jpg", "Slide2.jpg", "Slide3.bmp", "Slide10.jpg"));

    // The strip asks for what it shows; each picture arrives scaled into the thumbnail's box.
    ASSERT_TRUE(test::processEventsUntil([&] {
        for (int row = 0; row < 4; ++row)
            if (thumbnails().thumbnail(row).isNull()) return false;
        return true;
    }));
    // The thumbnail box is 112x84. 400x300 and 400x225 scale by 0.28 to 112x84 and 112x63, 300x400
    // scales by 0.21 to 63x84, and 40x30 already fits and is not enlarged.
    const QSize expected[] = {{112, 84}, {112, 63}, {40, 30}, {63, 84}};
    const QColor colours[] = {Qt::red, Qt::green, Qt::yellow, Qt::blue};
    for (int row = 0; row < 4; ++row) {
        const QImage image = thumbnails().thumbnail(row);
        EXPECT_EQ(image.size(), expected[row]) << row;
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        // A tolerance of 10 on hue allows for the small colour change JPEG saving makes to a solid
        // fill.
        EXPECT_NEAR(middle.hue(), colours[row].hue(), 10) << row;
    }

    PicturePreview* strip = window().picturePreview();
    // Row 2 is Slide3.bmp, the only bitmap, so the opened path shows the right picture was taken.
    const QRect third = strip->visualRect(thumbnails().index(2));
    // A real double click: press, release, then the second press that the system reports as double.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_THAT(opener.opened, ElementsAre(pictures + "Slide3.bmp"));
}

TEST_F(ConversionResults, ThePreviewOfTheSelectedRowShowsThePicturesItsConversionJustMade) {
    const std::string deck = home.file("talks/deck.pptx", "deck");
    // The fake engine writes two pictures while it handles the source, as a real conversion would
    // leave them.
    engine.duringSource = [&](const std::string&) {
        writePicture(home.path() + "talks/deck/Slide1.jpg", {40, 30}, Qt::red);
        writePicture(home.path() + "talks/deck/Slide2.jpg", {40, 30}, Qt::green);
    };
    program->manualList().AddManualRow(true, deck, {}, {});
    selectRow(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return !thumbnails().folder().isEmpty(); }));
    EXPECT_EQ(thumbnails().rowCount(), 0);
    window().convert();
    // The row is not selected again, so the strip must pick up the new pictures of the folder it
    // already shows.
    EXPECT_TRUE(test::processEventsUntil([&] { return thumbnails().rowCount() == 2; }));
}

TEST_F(ConversionResults, ThePreviewKeepsOnlyAFewThumbnailsDecoded) {
    const std::string folder = home.folder("deck");
    for (int slide = 1; slide <= 30; ++slide) writePicture(folder + "Slide" + std::to_string(slide) + ".jpg", {800, 600}, Qt::gray);
    SlideThumbnails shown;
    // At most 5 decoded thumbnails are kept out of the 30 pictures below.
    shown.setKept(5);
    shown.showFolder(QString::fromStdString(folder));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown.rowCount() == 30; }));
    int read = 0;
    QObject::connect(&shown, &SlideThumbnails::thumbnailRead, [&] { ++read; });
    // Asking each row for its DecorationRole starts one read per row, and thumbnailRead counts
    // them until all 30 are done.
    for (int row = 0; row < 30; ++row) shown.index(row).data(Qt::DecorationRole);
    ASSERT_TRUE(test::processEventsUntil([&] { return read == 30; }));
    EXPECT_EQ(shown.decodedCount(), 5);
    // The newest asked for stay.
    EXPECT_FALSE(shown.thumbnail(29).isNull());
    // Row 0 was asked for first, so it has been dropped in favour of the last five asked for.
    EXPECT_TRUE(shown.thumbnail(0).isNull());
}

TEST_F(ConversionResults, TurningSourceDeletionOnAsksOnceAndThePageShowsIt) {
    SourceDeletionNote* note = window().deletionNote();
    EXPECT_TRUE(note->isHidden());

    // The line waits for the answer: it is not shown while the question is.
    bool shownWhileAsked = true;
    // onAsk runs while the question is open and records whether the note was visible at that
    // moment.
    prompt.onAsk = [&] { shownWhileAsked = !note->isHidden(); };
    // Answering no leaves the action unchecked, the stored flag off and the note hidden.
    prompt.answers = {false};
    deleteSources().trigger();
    EXPECT_FALSE(shownWhileAsked);
    ASSERT_THAT(prompt.boxes, SizeIs(1));
    EXPECT_EQ(prompt.boxes[0].caption, "Confirm");
    EXPECT_THAT(prompt.boxes[0].text, ::testing::StartsWith("Source files will be moved to the Trash after each "
                                                            "successful conversion"));
    EXPECT_FALSE(deleteSources().isChecked());
    EXPECT_FALSE(program->settings().flagState(shell::Flag::DeleteSourceAfterConversion));
    EXPECT_TRUE(note->isHidden());

    prompt.answers = {true};
    deleteSources().trigger();
    EXPECT_FALSE(shownWhileAsked);
    prompt.onAsk = nullptr;
    EXPECT_THAT(prompt.boxes, SizeIs(2));
    EXPECT_TRUE(deleteSources().isChecked());
    EXPECT_TRUE(program->settings().flagState(shell::Flag::DeleteSourceAfterConversion));
    EXPECT_FALSE(note->isHidden());

    // Turning it off, and converting with it on, ask nothing more.
    program->manualList().AddManualRow(true, home.file("talks/a.ppt", "deck"), {}, {});
    window().convert();
    deleteSources().trigger();
    EXPECT_THAT(prompt.boxes, SizeIs(3));  // the closing box only
    EXPECT_NE(prompt.boxes[2].caption, "Confirm");
    EXPECT_FALSE(deleteSources().isChecked());
    EXPECT_TRUE(note->isHidden());
}

TEST(ConversionResultsStart, AStoredSourceDeletionShowsOnThePageWithoutAQuestion) {
    test::DesktopFixture f;
    // A stored settings file with the flag on, written before start() so the program reads it at
    // launch.
    f.home.file("state/set.ini", "[Veltrana\\Pictavo]\r\nDelete Source File After Conversion=1\r\n");
    f.start();
    EXPECT_TRUE(f.window().action("DeleteSourceFileAfterConversion1")->isChecked());
    EXPECT_FALSE(f.window().deletionNote()->isHidden());
    // The stored choice was made earlier, so nothing is asked again at start.
    EXPECT_TRUE(f.prompt.boxes.empty());
}

TEST_F(ConversionResults, AConvertedSourceGoesToTheDesktopsTrash) {
    // No Trash yet: the desktop makes one, as its file manager would.
    prompt.answers = {true};
    deleteSources().trigger();
    const std::string deck = home.file("talks/deck.pptx", "deck");
    program->manualList().AddManualRow(true, deck, {}, {});
    window().convert();
    EXPECT_FALSE(fs::exists(deck));
    // With XDG_DATA_HOME at home/data, the source moves to data/Trash/files, and a matching
    // .trashinfo file records its original path.
    EXPECT_EQ(test::readFile(home.path() + "data/Trash/files/deck.pptx"), "deck");
    EXPECT_THAT(test::readFile(home.path() + "data/Trash/info/deck.pptx.trashinfo"), HasSubstr("Path=" + deck + "\n"));
    EXPECT_THAT(memo(), HasSubstr("successfully convert " + deck));
}

TEST_F(ConversionResults, WhereNoTrashCanBeMadeTheSourceIsDeletedAndNothingLandsElsewhere) {
    // A plain file takes the place of the data folder, so no Trash folder can be made under it.
    home.file("data", "a file where the data folder would be");
    const std::string here = home.folder("here");
    const fs::path before = fs::current_path();
    // The working folder is an empty folder, so a file written relative to it would show in the
    // is_empty check below. It is restored right after the conversion, so later tests in this
    // binary keep the original one.
    fs::current_path(here);
    prompt.answers = {true};
    deleteSources().trigger();
    const std::string deck = home.file("talks/deck.pptx", "deck");
    program->manualList().AddManualRow(true, deck, {}, {});
    window().convert();
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(deck));
    EXPECT_TRUE(fs::is_empty(here));
    EXPECT_THAT(memo(), HasSubstr("successfully convert " + deck));
}

TEST(QtClosingBox, ItsOfferedButtonAnswersTrueAndOkFalse) {
    test::qtTestApplication();
    QtUserPrompt prompt;
    // Two rounds on one real prompt: the first presses the button found by object name
    // OfferedButton and expects true, the second presses OK and expects false.
    for (const bool pressOffered : {true, false}) {
        test::answerNextDialog([pressOffered](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_NE(box, nullptr);
            auto* offered = box->findChild<QPushButton*>("OfferedButton");
            ASSERT_NE(offered, nullptr);
            EXPECT_EQ(offered->text(), "Open Folder");
            QTest::mouseClick(pressOffered ? offered : box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(prompt.showMessageOffering("Pictavo", "OK, Convert Complete!", MessageIcon::None, "Open Folder"),
                  pressOffered);
    }
}

}  // namespace
}  // namespace pictavo::gui
