// The window a person lives with: readable rows, true counts, fields that cannot lead to a failed
// conversion, and a window that comes back as it was left.

#include "desktop_fixture.h"

#include "gui/image_options_panel.h"
#include "gui/list_columns.h"
#include "gui/number_field.h"
#include "gui/window_memory.h"
#include "jobs/manual_list_file.h"
#include "support/language_guard.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::readFile;

// Fixture for the manual list, image options and window placement. The program is reset in the
// destructor body, which runs before DesktopFixture's destructor, so the window is gone before the
// fixture's own state is torn down.
class WindowComfortTest : public ::testing::Test, public test::DesktopFixture {
protected:
    ~WindowComfortTest() override { program.reset(); }

    std::string ini() const { return readFile(state("set.ini")); }
    QAbstractItemModel* manualModel() const { return window().manualView()->model(); }
    // The manual page's status label 0, which shows the total and the checked count.
    std::string status() const { return window().manualStatus(0)->text().toStdString(); }
    std::string text(int row, int column, int role = Qt::DisplayRole) const {
        return manualModel()->index(row, column).data(role).toString().toStdString();
    }
    // Maps the selected view rows to list rows by index, so it assumes the view's order matches
    // manualList().rows(). The result is sorted, so the comparison does not depend on selection
    // order.
    std::vector<std::string> selectedPaths() const {
        std::vector<std::string> paths;
        for (const QModelIndex& index : window().manualView()->selectionModel()->selectedRows())
            paths.push_back(program->manualList().rows()[static_cast<std::size_t>(index.row())].path);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // Select-all and Backspace empty the field first. Empty text leaves it blank, which is what
    // the "" case types.
    static void type(NumberField* field, const QString& text) {
        field->editor()->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(field, text);
    }
    /// Ends the program as closing the window does and starts it again on the same state folder.
    void restart() {
        // shutDown() runs before reset(), as closing the window would, so that state is written
        // out for the next start().
        program->shutDown();
        program.reset();
        start();
    }
    QSplitter* splitter(const char* name) const { return window().findChild<QSplitter*>(name); }
};

TEST_F(WindowComfortTest, TheCountsAreTrueFromTheStartAndAfterEveryChange) {
    start();
    EXPECT_EQ(status(), "Total 0 files, 0 selected");
    auto& list = program->manualList();
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt"}) list.AddManualRow(true, home.file(name, "x"), {}, {});
    EXPECT_EQ(status(), "Total 3 files, 3 selected");
    // A tick in the view, as a click on the box gives it.
    manualModel()->setData(manualModel()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(status(), "Total 3 files, 2 selected");
    window().manualView()->selectionModel()->select(manualModel()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Deleting a, which was checked, leaves b unticked and c ticked: 2 files, 1 selected.
    window().deleteRows();
    EXPECT_EQ(status(), "Total 2 files, 1 selected");
    window().manualView()->selectAll();
    window().checkRows(true);
    EXPECT_EQ(status(), "Total 2 files, 2 selected");
    // Rows that come back with the list are counted at once.
    restart();
    EXPECT_EQ(status(), "Total 2 files, 2 selected");
}

// Rows start as b, d, a, c. Row 0 (b) is selected, and row 3 (c) becomes current and is added to
// the selection. Sorting ascending gives a, b, c, d, so c is current at row 2. Sorting again
// reverses to d, c, b, a, and c is at row 1.
TEST_F(WindowComfortTest, SortingKeepsTheSelectedRowsAndTheCurrentOne) {
    start();
    for (const char* name : {"b.ppt", "d.ppt", "a.ppt", "c.ppt"})
        program->manualList().AddManualRow(true, home.file(name, "x"), {}, {});
    auto* selection = window().manualView()->selectionModel();
    selection->select(manualModel()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(manualModel()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_THAT(selectedPaths(), ElementsAre(home.path() + "b.ppt", home.path() + "c.ppt"));

    window().sortManual(0);
    EXPECT_EQ(program->manualList().rows()[0].path, home.path() + "a.ppt");
    EXPECT_THAT(selectedPaths(), ElementsAre(home.path() + "b.ppt", home.path() + "c.ppt"));
    EXPECT_EQ(selection->currentIndex().row(), 2);
    window().sortManual(0);
    EXPECT_EQ(program->manualList().rows()[0].path, home.path() + "d.ppt");
    EXPECT_THAT(selectedPaths(), ElementsAre(home.path() + "b.ppt", home.path() + "c.ppt"));
    EXPECT_EQ(selection->currentIndex().row(), 1);
}

TEST_F(WindowComfortTest, RowsShowTheNameFirstOnOneLineAndTheWholeTextInTheTooltip) {
    start();
    const std::string deck = home.file("Decks/Quarterly review.pptx", "x");
    const std::string talks = home.folder("Decks/talks");
    // A folder row with filters and an extra text, alongside a plain file row.
    program->manualList().AddManualRow(true, talks, {true, {"*.ppt", "*.pps"}, "old"}, {});
    program->manualList().AddManualRow(true, deck, {}, {});

    // Column 0 shows the name, an em dash and the parent folder. The tooltip starts with the full
    // path on its own line.
    EXPECT_EQ(text(1, 0), "Quarterly review.pptx  \u2014  " + home.path() + "Decks");
    EXPECT_THAT(text(1, 0, Qt::ToolTipRole), testing::StartsWith(deck + "\n"));
    EXPECT_EQ(text(0, 0), "talks  \u2014  " + home.path() + "Decks");
    EXPECT_EQ(text(0, 2), "Convert(*.ppt; *.pps)<-old->");
    // The display joins the filters with "; " on one line, while the tooltip puts each filter on a
    // line of its own.
    EXPECT_EQ(text(0, 2, Qt::ToolTipRole), "Convert(*.ppt\n*.pps)<-old->");

    window().resize(900, 600);
    window().show();
    QTreeView* view = window().manualView();
    // The folder row first: every row is as tall as one line of text, not three.
    const int lineHeight = view->fontMetrics().height();
    // Even the folder row, with the longest text, stays shorter than two lines, and both rows are
    // equally tall.
    EXPECT_LT(view->visualRect(manualModel()->index(0, 2)).height(), 2 * lineHeight);
    EXPECT_EQ(view->visualRect(manualModel()->index(0, 2)).height(), view->visualRect(manualModel()->index(1, 2)).height());

    // The source column takes what the window gains; the others keep their widths.
    const std::vector<int> before = ColumnWidths(view);
    window().resize(1200, 600);
    QApplication::processEvents();
    const std::vector<int> after = ColumnWidths(view);
    EXPECT_GE(after[0] - before[0], 250);
    EXPECT_EQ(std::vector<int>(after.begin() + 1, after.end()), std::vector<int>(before.begin() + 1, before.end()));
    EXPECT_EQ(view->header()->sectionResizeMode(2), QHeaderView::Interactive);
    // A wider column beside it takes from the source column, down to a width a name still shows in.
    view->header()->resizeSection(1, 400);
    // Widening column 1 to 400 takes the whole difference from column 0. For example, if column 1
    // was 150, column 0 loses 250.
    EXPECT_EQ(ColumnWidths(view)[0], after[0] - (400 - after[1]));
    window().resize(500, 600);
    QApplication::processEvents();
    // Shrinking the window to 500 stops the source column at 160, its minimum.
    EXPECT_EQ(ColumnWidths(view)[0], 160);
}

// While the aspect ratio is kept, the height field and its unit buttons are disabled. Values out
// of range are refused: the field falls back to the value it held, and its hint names the bound,
// 1000 percent or 10000 pixels.
TEST_F(WindowComfortTest, HeightCanBeEditedOnlyWithoutTheAspectRatioAndSizesOutOfRangeAreRefused) {
    start();
    window().show();
    ImageOptionsPanel* panel = window().imagePanel();
    // Kept aspect: the height follows the width, so nothing of it can be set.
    ASSERT_TRUE(panel->keepAspectRatio()->isChecked());
    EXPECT_FALSE(panel->height()->isEnabled());
    EXPECT_FALSE(panel->heightPixel()->isEnabled());
    panel->keepAspectRatio()->click();
    EXPECT_TRUE(panel->height()->isEnabled());
    EXPECT_TRUE(panel->heightPercent()->isEnabled());
    panel->keepAspectRatio()->click();
    EXPECT_FALSE(panel->height()->isEnabled());
    panel->keepAspectRatio()->click();

    struct Case {
        bool width;
        bool percent;
        const char* typed;
        int stands;  // the value held after the field is left; the typed one when it counts
        bool counts;
    };
    // For example, a width of 1001 typed in percent does not count: after Return the field shows
    // the 100 it held. A width of 1000 in percent counts and stays.
    const Case cases[] = {
        {true, true, "0", 100, false},      {true, true, "", 100, false},        {true, true, "1001", 100, false},
        {true, true, "1000", 1000, true},   {true, false, "10001", 1000, false}, {true, false, "10000", 10000, true},
        {false, false, "0", 100, false},    {false, false, "-5", 100, false},    {false, false, "640", 640, true},
        {false, true, "99999999999", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width ? "width " : "height ") + (c.percent ? "% " : "px ") + c.typed);
        NumberField* field = c.width ? panel->width() : panel->height();
        (c.width ? (c.percent ? panel->widthPercent() : panel->widthPixel())
                 : (c.percent ? panel->heightPercent() : panel->heightPixel()))->click();
        // The value before typing. Every counting case types 100 back afterwards, so this is 100
        // whenever a unit has been used before.
        const int held = field->value();
        const std::string key = c.width ? "Jpeg Width=" : "Jpeg Height=";
        field->setFocus();
        type(field, c.typed);
        const int& option = c.width ? program->core().options.image.width : program->core().options.image.height;
        if (!c.counts) {
            // While a refused number is typed, the option is not changed to it.
            EXPECT_NE(option, std::atoi(c.typed));
            EXPECT_THAT(field->hint().toStdString(), HasSubstr(c.percent ? "1000 percent" : "10000 pixels"));
        }
        // Return commits the value. A refused value falls back to the held one, and the option and
        // set.ini follow the field either way.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->value(), c.counts ? c.stands : held);
        EXPECT_EQ(option, field->value());
        EXPECT_THAT(ini(), HasSubstr(key + std::to_string(field->value()) + "\r\n"));
        if (!c.counts) continue;
        // Back to 100 for the next case.
        type(field, "100");
        QTest::keyClick(field, Qt::Key_Return);
    }

    // A size the new unit cannot hold comes to its bound, and the option with it.
    panel->widthPixel()->click();
    type(panel->width(), "5000");
    panel->widthPercent()->click();
    EXPECT_EQ(panel->width()->value(), 1000);
    EXPECT_EQ(program->core().options.image.width, 1000);
    EXPECT_THAT(ini(), HasSubstr("Jpeg Width=1000\r\n"));
}

TEST_F(WindowComfortTest, StoredSizesTheOfficeCannotRenderComeToTheirBounds) {
    // Width 0 comes up to 1, and a height of 50000 pixels comes down to 10000, as soon as the
    // program starts.
    test::writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nJpeg Width=0\r\nJpeg Height=50000\r\n"
                                      "Jpeg Height Is Precent=0\r\n");
    start();
    EXPECT_EQ(window().imagePanel()->width()->value(), 1);
    EXPECT_EQ(window().imagePanel()->height()->value(), 10000);
    EXPECT_EQ(program->core().options.image.width, 1);
    EXPECT_EQ(program->core().options.image.height, 10000);
}

TEST_F(WindowComfortTest, PlaceSplittersAndColumnsComeBackInTheNextWindow) {
    start();
    program->show();
    window().setGeometry(20, 30, 760, 640);
    // qWait(0) processes the pending events so the geometry is applied before columns and splitter
    // are set.
    QTest::qWait(0);
    window().manualView()->header()->resizeSection(2, 260);
    window().watchView()->header()->resizeSection(1, 140);
    splitter("SplitterManual")->setSizes({150, 330});
    // The splitter sizes are captured after they were applied and compared with that capture,
    // rather than with the requested 150 and 330.
    const shell::WindowState left = WindowMemory::capture(window());
    restart();
    program->show();
    QTest::qWait(0);
    EXPECT_EQ(window().geometry(), QRect(20, 30, 760, 640));
    EXPECT_EQ(window().manualView()->header()->sectionSize(2), 260);
    EXPECT_EQ(window().watchView()->header()->sectionSize(1), 140);
    EXPECT_EQ(splitter("SplitterManual")->sizes(), QList<int>(left.manualSplitter.begin(), left.manualSplitter.end()));
    EXPECT_THAT(ini(), HasSubstr("Window Left=20\r\nWindow Top=30\r\nWindow Width=760\r\nWindow Height=640\r\n"));

    // Maximised, it comes back maximised, and un-maximised where it stood.
    window().showMaximized();
    QTest::qWait(0);
    restart();
    program->show();
    QTest::qWait(0);
    EXPECT_TRUE(window().isMaximized());
    EXPECT_EQ(window().normalGeometry(), QRect(20, 30, 760, 640));
}

TEST_F(WindowComfortTest, APlaceNoScreenShowsIsCentredAndAWindowNeverShownKeepsTheStoredPlace) {
    test::writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nWindow Left=-5000\r\nWindow Top=-5000\r\n"
                                      "Window Width=800\r\nWindow Height=600\r\n");
    start();
    program->show();
    QTest::qWait(0);
    const QRect screen = window().screen()->availableGeometry();
    // The stored place is far off every screen, so the window is centred: the middle of its frame
    // lies inside the available area.
    EXPECT_TRUE(screen.contains(window().frameGeometry().center()));

    program->shutDown();
    program.reset();
    startMode = DesktopStart::TrayOnly;
    test::writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nWindow Left=30\r\nWindow Top=40\r\n"
                                      "Window Width=800\r\nWindow Height=600\r\nWindow Maximized=1\r\n");
    start();
    program->show();
    ASSERT_FALSE(window().isVisible());
    program->shutDown();
    // A window that was never shown writes back its stored place and the maximised flag unchanged.
    EXPECT_THAT(ini(), HasSubstr("Window Left=30\r\nWindow Top=40\r\nWindow Width=800\r\nWindow Height=600\r\n"
                                 "Window Maximized=1\r\n"));
}

TEST_F(WindowComfortTest, TheManualListsRowsComeBackAfterARestart) {
    start();
    auto& list = program->manualList();
    const std::string deck = home.file("in/deck one.ppt", "12345");
    const std::string folder = home.folder("in/talks");
    // The destination rule is parsed from its text form, and the whole rule is compared after the
    // restart.
    list.AddManualRow(true, deck, {}, jobs::ParseDestinationRule("/out[Specified File]*_small"));
    list.AddManualRow(false, folder, {true, {"*.ppt", "a;b\\c.pps"}, "old;tmp"}, {});
    const std::vector<jobs::ManualListRow> before = list.rows();
    // Written as the list changes, so a crash loses nothing either.
    QTest::qWait(0);
    EXPECT_THAT(readFile(state(std::string(jobs::ManualListFileName))), HasSubstr("deck one.ppt"));
    // The file goes away with the source: the row still comes back as it was shown.
    std::filesystem::remove(deck);

    restart();
    const auto& rows = program->manualList().rows();
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].checked, before[i].checked);
        // columns() compares what each row shows in the view.
        EXPECT_EQ(rows[i].columns(), before[i].columns());
        EXPECT_EQ(rows[i].destination, before[i].destination);
        EXPECT_EQ(rows[i].folder, before[i].folder);
        EXPECT_EQ(rows[i].isFolder, before[i].isFolder);
    }
    EXPECT_EQ(manualModel()->rowCount(), 2);
}

TEST_F(WindowComfortTest, ABrokenRowsFileKeepsWhatItCanAndLosesNothingElse) {
    const std::string listFile = state(std::string(jobs::ManualListFileName));
    const std::string broken = "[Pictavo manual list 1]\r\n"
                               "[row]\r\nchecked=1\r\npath=/in/a.ppt\r\n"
                               "[row]\r\nchecked=maybe\r\npath=/in/b.ppt\r\n"
                               "[row]\r\nchecked=0\r\npath=/in/c.ppt\r\n";
    test::writeFile(listFile, broken);
    test::writeFile(state("watcher.ini"), "record count2=1\r\n1\r\n/in\r\nSame File Path\r\n*.ppt\r\nNo\r\n\r\n");
    test::writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nJpeg Width=640\r\nAuto Start Watch When Run=0\r\n");
    start();

    std::vector<std::string> paths;
    for (const auto& row : program->manualList().rows()) paths.push_back(row.path);
    EXPECT_THAT(paths, ElementsAre("/in/a.ppt", "/in/c.ppt"));
    EXPECT_EQ(program->watchList().size(), 1u);
    EXPECT_EQ(program->core().options.image.width, 640);
    // The .broken file holds the original bytes unchanged.
    EXPECT_EQ(readFile(listFile + ".broken"), broken);
    const std::string memo = window().findChild<QPlainTextEdit*>("MemoManualLog")->toPlainText().toStdString();
    EXPECT_THAT(memo, HasSubstr("The manual list file " + listFile + " could not be read whole (line 6)"));
    EXPECT_THAT(memo, HasSubstr(listFile + ".broken"));
    // Told, not counted against the run.
    EXPECT_TRUE(program->core().log.ErrorList().empty());

    // The next save holds the rows that came back, so the message does not come again.
    restart();
    EXPECT_EQ(program->manualList().rows().size(), 2u);
    EXPECT_THAT(window().findChild<QPlainTextEdit*>("MemoManualLog")->toPlainText().toStdString(),
                ::testing::Not(HasSubstr("could not be read")));
}

// The shipped catalogs are copied into the home folder's resources/locale. For each language the
// manual page's minimum width must stay within 780, which leaves 20 pixels of an 800-pixel screen
// for the frame.
TEST_F(WindowComfortTest, TheWindowFitsAScreen800PixelsWideInEveryLanguage) {
    test::LanguageGuard guard;
    const char* runtime = std::getenv("PICTAVO_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr) << "the shipped catalogs are looked for there";
    for (const char* code : {"de", "ja", "fr", "es", "pt_BR", "zh_CN"})
        std::filesystem::copy(std::string(runtime) + "/locale/" + code, home.folder(std::string("resources/locale/") + code),
                              std::filesystem::copy_options::recursive);
    start();
    for (const char* code : {"en", "de", "ja", "fr", "es", "pt_BR", "zh_CN"}) {
        SCOPED_TRACE(code);
        window().chooseLanguage(code);
        // Page 0 is brought to the front each time, so the manual page is the one that sets the
        // size hint.
        window().pages()->setCurrentIndex(0);
        // The frame of a window manager takes a few pixels more.
        EXPECT_LE(window().minimumSizeHint().width(), 780);
        EXPECT_LE(window().minimumWidth(), 780);
    }
}

}  // namespace
}  // namespace pictavo::gui
