/*
 * Tests for the main window: settings typed into the image options, the menus, toolbars and
 * shortcuts, the edit commands and log memos, and the help and error-report commands. Each fixture
 * test drives the real window through `window()` and then checks three things: the program state
 * in `program`, the `set.ini` file on disk, and the fake opener and prompt. The one plain test
 * builds `HelpCommands` over its own fakes and needs no window.
 */
#include "desktop_fixture.h"

#include "gui/help_commands.h"
#include "gui/image_options_panel.h"
#include "gui/list_models.h"
#include "gui/log_memos.h"
#include "gui/number_field.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::readFile;

class MainWindowTest : public ::testing::Test, public test::DesktopFixture {
protected:
    // `start()` runs in the constructor, so `window()`, `program` and the fakes are ready before
    // every test body runs.
    MainWindowTest() { start(); }

    // Reads `set.ini` from disk on each call, so an assertion sees what has been written so far,
    // not a cached copy.
    std::string ini() const { return readFile(state("set.ini")); }
    /// Replaces the field's text by typing, as a person would.
    static void type(NumberField* field, const QString& text) {
        // Selecting all and then sending Backspace clears the field. An empty `text` leaves it
        // cleared, which is how the tests produce an emptied field.
        field->editor()->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(field, text);
    }
    // Matches the menu-bar caption exactly, including its `&` mnemonic, so `"&File"` is needed
    // rather than `"File"`. Returns nullptr when no title matches.
    QMenu* menu(const QString& title) const {
        for (QAction* item : window().menuBar()->actions())
            if (item->text() == title) return item->menu();
        return nullptr;
    }
    std::vector<std::string> captions(QMenu* menu) const {
        std::vector<std::string> texts;
        // Separators become `"-"` so the expected lists can show where each separator sits among
        // the items.
        for (QAction* item : menu->actions()) texts.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return texts;
    }
    void addFileRows(int count) {
        // Creates `deck0.ppt`, `deck1.ppt` and so on under `home`, each holding `"x"`, and adds
        // each as a checked manual row.
        for (int i = 0; i < count; ++i)
            program->manualList().AddManualRow(true, home.file("deck" + std::to_string(i) + ".ppt", "x"), {}, {});
    }
};

// Each assertion follows a single edit with no Enter, showing that the value reaches both the
// options and the ini file while it is typed.
TEST_F(MainWindowTest, ImageOptionsAreWrittenAsTheyAreTyped) {
    ImageOptionsPanel* panel = window().imagePanel();
    type(panel->width(), "250");
    EXPECT_THAT(ini(), HasSubstr("Jpeg Width=250\r\n"));
    EXPECT_EQ(program->core().options.image.width, 250);

    // An emptied quality reads as 1, at once; an emptied size is refused (below).
    type(panel->quality(), "");
    EXPECT_THAT(ini(), HasSubstr("Jpeg Compression Quality=1\r\n"));

    // A quality out of range comes back into range when the field is left.
    type(panel->quality(), "150");
    // Return ends the edit, and only then is 150 brought back into range, here to 100.
    QTest::keyClick(panel->quality(), Qt::Key_Return);
    EXPECT_EQ(panel->quality()->value(), 100);
    EXPECT_THAT(ini(), HasSubstr("Jpeg Compression Quality=100\r\n"));
    type(panel->quality(), "0");
    QTest::keyClick(panel->quality(), Qt::Key_Return);
    // 0 is raised to 1 the same way, so the accepted range shown here runs from 1 to 100.
    EXPECT_EQ(panel->quality()->value(), 1);
    EXPECT_EQ(program->core().options.image.compressionQuality, 1);

    panel->widthPixel()->click();
    EXPECT_THAT(ini(), HasSubstr("Jpeg Width Is Precent=0\r\n"));
    // The height stays in percent after the width switched to pixels, so the two unit choices are
    // independent.
    EXPECT_TRUE(program->core().options.image.heightPercent);
    panel->keepAspectRatio()->click();
    EXPECT_THAT(ini(), HasSubstr("Jpeg Keep Aspect Ratio=0\r\n"));
    panel->heightPixel()->click();
    EXPECT_THAT(ini(), HasSubstr("Jpeg Height Is Precent=0\r\n"));

    // Emits the combo's `activated` signal directly. Index 2 is stored in the ini as 16, while
    // `formatIndex` keeps the combo index 2.
    window().formatBox()->activated(2);
    EXPECT_THAT(ini(), HasSubstr("Manual Destination File Format=16\r\n"));
    EXPECT_EQ(program->core().options.formatIndex, 2);
}

TEST_F(MainWindowTest, MenusCarryEveryItemWithItsShortcut) {
    EXPECT_THAT(captions(menu("&File")), ElementsAre("View result log", "&Exit"));
    EXPECT_THAT(captions(menu("&Edit")),
                ElementsAre("Select All", "Invert Selection", "Check", "Uncheck", "-", "Delete"));
    EXPECT_THAT(captions(menu("&Manual")), ElementsAre("&Add Files", "Add &Folders", "-", "Convert"));
    EXPECT_THAT(captions(menu("&Watch")), ElementsAre("Add Watch", "Edit Watch", "-", "Start Watch", "Stop Watch"));
    EXPECT_THAT(captions(menu("&Option")),
                ElementsAre("Change GUI Language", "Create &Log File", "-", "Minimized as a TrayIcon when run",
                            "Auto Run At System Startup", "Auto Start Watch When Run",
                            "Delete Source Files After Conversion", "-", "Parallel conversions"));
    EXPECT_THAT(captions(menu("&Help")), ElementsAre("Contents", "How to use CommandLine", "License Agreement", "-",
                                                      "Goto Product Home Page", "About"));

    struct Case {
        const char* action;
        const char* shortcut;
    };
    // Actions are looked up by object name, not caption. `AutoCheckUpdateInformation1` has a
    // shortcut but appears in none of the caption lists above.
    for (const Case& c : {Case{"Exit1", "Alt+F4"}, {"SelectAll1", "Ctrl+A"}, {"Check1", "F5"}, {"Uncheck1", "F6"},
                          {"Delete1", "Del"}, {"AddFiles1", "F2"}, {"AddFolders1", "F3"}, {"Convert1", "F4"},
                          {"AddWatch1", "Ctrl+F1"}, {"EditWatch1", "Ctrl+F2"}, {"StartWatch1", "Ctrl+F5"},
                          {"StopWatch1", "Ctrl+F6"}, {"MinimizedasaTray1", "Ctrl+F8"}, {"AutoRunAtStartup", "Ctrl+F9"},
                          {"AutoStart1", "Ctrl+F10"}, {"DeleteSourceFileAfterConversion1", "Ctrl+F11"},
                          {"AutoCheckUpdateInformation1", "Ctrl+F7"}, {"Contents1", "F1"}}) {
        QAction* item = window().action(c.action);
        // A missing action stops the test at once; streaming `c.action` names the failing case.
        ASSERT_NE(item, nullptr) << c.action;
        EXPECT_EQ(item->shortcut(), QKeySequence(c.shortcut)) << c.action;
    }
}

TEST_F(MainWindowTest, ShortcutsReachTheirCommands) {
    addFileRows(2);
    window().show();
    window().activateWindow();
    // Key shortcuts reach the window only once it is shown and active, so the test waits for
    // activation before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // Focus on the manual list makes Ctrl+A select rows there rather than in another list.
    window().manualView()->setFocus();

    QTest::keyClick(&window(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window().manualView()->selectionModel()->selectedRows().size(), 2);
    QTest::keyClick(&window(), Qt::Key_F6);
    EXPECT_FALSE(program->manualList().rows()[0].checked);
    EXPECT_FALSE(program->manualList().rows()[1].checked);
    // Both rows are still selected in the view, yet the status reads "0 selected" after F6
    // unchecked them. The count therefore follows the checked rows, not the view's selection.
    EXPECT_EQ(window().manualStatus(0)->text().toStdString(), "Total 2 files, 0 selected");

    // The hidden item's shortcut toggles its stored flag.
    QTest::keyClick(&window(), Qt::Key_F7, Qt::ControlModifier);
    EXPECT_THAT(ini(), HasSubstr("Auto Check Update Information=1\r\n"));
    // Deleting sources is turned on only once the user agrees.
    prompt.answers = {true};
    QTest::keyClick(&window(), Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(prompt.boxes.back().caption, "Confirm");
    EXPECT_THAT(ini(), HasSubstr("Delete Source File After Conversion=1\r\n"));
    EXPECT_TRUE(window().action("DeleteSourceFileAfterConversion1")->isChecked());

    // Delete removes the two rows selected by Ctrl+A, leaving 0.
    QTest::keyClick(&window(), Qt::Key_Delete);
    EXPECT_EQ(window().manualView()->model()->rowCount(), 0);

    QTest::keyClick(&window(), Qt::Key_F1);
    // F1 opens `help.htm` from the `resources` folder under the program's home.
    EXPECT_THAT(opener.opened, ElementsAre(home.path() + "resources/help.htm"));
}

TEST_F(MainWindowTest, OptionMenuChoosesHowManyDocumentsConvertAtOnce) {
    auto* menu = window().findChild<QMenu*>("ParallelConversions");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 5);
    // `trigger()` fires the item without opening the menu.
    menu->findChild<QAction*>("ParallelConversions2")->trigger();
    EXPECT_EQ(program->core().options.parallelConversions, 2);
    EXPECT_THAT(ini(), HasSubstr("Parallel Conversions=2\r\n"));
    // The check follows the option, also when it changed behind the menu.
    program->core().options.parallelConversions = 0;
    // Emitting `aboutToShow` makes the menu re-read the option, so the checks follow a value
    // changed without the menu.
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->findChild<QAction*>("ParallelConversions0")->isChecked());
    EXPECT_FALSE(menu->findChild<QAction*>("ParallelConversions2")->isChecked());
}

TEST_F(MainWindowTest, EditCommandsActOnTheListOfTheShownPage) {
    addFileRows(3);
    std::string watched = home.folder("in");
    program->watchList().AddWatchRow({.sourcePath = watched,
                                      .destination = jobs::ParseDestinationRule("Same File Path"),
                                      .fileFilter = {"*.ppt", ""},
                                      .destinationFormat = "17=JPG/JPEG Files(*.jpg)"});
    // Page 1 holds the watch list, so `selectAll` and `checkRows` act on the watch view while the
    // manual view's selection stays empty.
    window().pages()->setCurrentIndex(1);
    window().selectAll();
    EXPECT_EQ(window().watchView()->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(window().manualView()->selectionModel()->selectedRows().empty());
    window().checkRows(true);
    EXPECT_TRUE(program->watchList()[0].checked);
    // Checking a watch row rewrites `watcher.ini` at once. The expected text is the count key,
    // then a line holding `1`.
    EXPECT_THAT(readFile(state("watcher.ini")), HasSubstr("record count2=1\r\n1\r\n"));

    window().pages()->setCurrentIndex(0);
    auto* selection = window().manualView()->selectionModel();
    // Worked example: rows `deck0`, `deck1` and `deck2`, with only row 1 selected. Inverting
    // selects rows 0 and 2, deleting removes them, and only `deck1.ppt` remains. The watch list
    // keeps its one row.
    selection->select(window().manualView()->model()->index(1, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window().invertSelection();
    window().deleteRows();
    ASSERT_EQ(program->manualList().rows().size(), 1);
    EXPECT_THAT(program->manualList().rows()[0].path, HasSubstr("deck1.ppt"));
    EXPECT_EQ(program->watchList().size(), 1);
}

TEST_F(MainWindowTest, ALogLineGoesToTheMemoOfTheShownPageAndClearLogsEmptiesOnlyThat) {
    program->core().log.LogLine("first");
    window().pages()->setCurrentIndex(1);
    program->core().log.LogLine("second");
    // Finds each memo by object name. The lambda assumes both memos exist.
    auto memo = [&](const char* name) { return window().findChild<QPlainTextEdit*>(name)->toPlainText().toStdString(); };
    EXPECT_EQ(memo("MemoManualLog"), "first");
    EXPECT_EQ(memo("MemoWatchLog"), "second");

    // Only the memo of the shown page is emptied; the day log still keeps both lines.
    window().clearLogs();
    EXPECT_EQ(memo("MemoWatchLog"), "");
    EXPECT_EQ(memo("MemoManualLog"), "first");
    EXPECT_THAT(program->core().log.DayLog(), ElementsAre("first", "second"));
}

TEST_F(MainWindowTest, ToolBarsShowTheirCaptionsAndHints) {
    // Each toolbar button becomes `"caption|tooltip"`, so one list checks both texts in order.
    auto buttons = [&](const char* bar) {
        std::vector<std::string> texts;
        for (QAction* item : window().findChild<QToolBar*>(bar)->actions())
            texts.push_back(item->text().toStdString() + "|" + item->toolTip().toStdString());
        return texts;
    };
    EXPECT_THAT(buttons("ToolBarManual"),
                ElementsAre("Add Files|You can add files to list", "Add Folders|You can add files of sub-folders to list",
                            "Convert|Batch convert the files in list", "Check|The files selected will be checked",
                            "Uncheck|The files selected will be unchecked",
                            "Delete|The files selected will be deleted from list",
                            "Help|You will konw how to use this software and get other useful information",
                            "Exit|Thank you for using our software"));
    EXPECT_THAT(buttons("ToolBarWatch"),
                ElementsAre("Add Watch|You can add file watch to list", "Edit Watch|You can edit file watch in list",
                            "Start Watch|Start file watch in list", "Stop Watch|Stop running file watch in list.",
                            "Check|The file watch selected will be checked",
                            "Uncheck|The file watch selected will be unchecked",
                            "Delete|The file watch selected will be deleted from list",
                            "Help|You will konw how to use this software and get other useful information",
                            "Exit|Thank you for using our software"));
    auto* manual = window().manualView();
    std::vector<std::string> columns;
    // Each manual column becomes `"header:width"`, with the width read from the header's section
    // size in pixels.
    for (int i = 0; i < manual->model()->columnCount(); ++i)
        columns.push_back(manual->model()->headerData(i, Qt::Horizontal).toString().toStdString() + ":" +
                          std::to_string(manual->header()->sectionSize(i)));
    EXPECT_THAT(columns, ElementsAre("Source File:180", "Convert to:180", "Sub-Folder:180", "Type:80", "Size:80",
                                     "Modify Time:80"));
}

TEST(HelpCommandsTest, OpenTheHelpLicenceAndHomePageAndTellTheMaker) {
    test::FakeDesktopOpener opener;
    test::FakeUserPrompt prompt;
    // The base path holds a space and a `#` so the encoding in the results below is exercised.
    HelpCommands help(opener, prompt, "/opt/my apps/#1/", "https://example.org/pictavo");
    help.help();
    help.commandLineHelp();
    help.licenseAgreement();
    help.homePage();
    // `help`, `licenseAgreement` and `homePage` pass plain paths or the URL unchanged.
    // `commandLineHelp` builds a file URL: the space becomes `%20`, the `#` becomes `%23` so it is
    // not read as a fragment, and `#Faq` is then added as the real fragment.
    EXPECT_THAT(opener.opened, ElementsAre("/opt/my apps/#1/help.htm", "file:///opt/my%20apps/%231/help.htm#Faq",
                                           "/opt/my apps/#1/License.txt", "https://example.org/pictavo"));
    help.about();
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_THAT(prompt.boxes[0].text, HasSubstr("Veltrana"));
    // The about text ends with a blank line and then the home page URL given to the constructor.
    EXPECT_THAT(prompt.boxes[0].text, ::testing::EndsWith("\n\nhttps://example.org/pictavo"));
}

TEST_F(MainWindowTest, ViewResultLogOpensTheDayLogOnlyWhenItExists) {
    window().viewResultLog();
    // Before any error is logged, no day log exists, so nothing is opened.
    EXPECT_TRUE(opener.opened.empty());
    program->core().log.LogError("Error, something");
    window().viewResultLog();
    EXPECT_THAT(opener.opened, ElementsAre(program->core().log.DayLogPath()));
}

TEST_F(MainWindowTest, BothReportButtonsMailTheRunsErrorsOrSayThatNothingCanOpenTheMail) {
    program->core().log.LogError("Error, Can not convert /in/a b.pptx! Error Reason is broken");
    program->core().log.LogError("Error, Can not convert /in/c.pptx! Error Reason is empty");
    // A fatal assertion inside this lambda returns from the lambda only, not from the test body.
    auto click = [&](const char* memo) {
        QAction* report = window().findChild<QAction*>(QString("ReportErrors_") + memo);
        ASSERT_NE(report, nullptr);
        auto* bar = qobject_cast<QToolBar*>(report->parent());
        ASSERT_NE(bar, nullptr);
        // Clicks the toolbar button widget with the mouse, so the path from button to action is
        // covered too.
        QTest::mouseClick(bar->widgetForAction(report), Qt::LeftButton);
    };
    window().pages()->setCurrentIndex(0);
    click("MemoManualLog");
    window().pages()->setCurrentIndex(1);
    click("MemoWatchLog");

    ASSERT_EQ(opener.opened.size(), 2u);
    // Both pages' report buttons produce the same mail link.
    EXPECT_EQ(opener.opened[0], opener.opened[1]);
    EXPECT_THAT(opener.opened[0], ::testing::StartsWith("mailto:" + supportAddress() + "?Subject=Conversion%20Error"));
    EXPECT_THAT(opener.opened[0], HasSubstr("Product%20Name%20%3A%20Pictavo%203.0%20Build130220%0D%0A"));
    // The body is percent-encoded: CR-LF becomes `%0D%0A`, and a comma, slash and `!` become
    // `%2C`, `%2F` and `%21`. Each logged error follows the `Error Logs :` line in the order it
    // was logged.
    EXPECT_THAT(opener.opened[0], ::testing::EndsWith("Error%20Logs%20%3A%20%0D%0A"
                                                      "Error%2C%20Can%20not%20convert%20%2Fin%2Fa%20b.pptx%21%20Error%20Reason%20is%20broken%0D%0A"
                                                      "Error%2C%20Can%20not%20convert%20%2Fin%2Fc.pptx%21%20Error%20Reason%20is%20empty%0D%0A"));
    EXPECT_THAT(opener.opened[0], ::testing::Not(HasSubstr("Office"))) << "no office was started for the report";
    // Building the report never asked the engine to start.
    EXPECT_EQ(engine.ensureCalls, 0);
    EXPECT_TRUE(prompt.boxes.empty());

    // With the opener failing, the click shows one box naming the support address instead of
    // opening a link.
    opener.works = false;
    click("MemoWatchLog");
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_THAT(prompt.boxes[0].text, HasSubstr(supportAddress()));
}

}  // namespace
}  // namespace pictavo::gui
