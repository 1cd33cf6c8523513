// Smaller faults of the window: the watch dialog after a change of language, the log group's
// buttons from the keyboard, wrapped log lines, Delete on the watch page, the Type column's
// language, a double click on a manual row, the language stored at shutdown.
#include "desktop_fixture.h"

#include "common/paths.h"
#include "gui/destination_dialogs.h"
#include "gui/destination_section.h"
#include "gui/source_section.h"
#include "gui/watch_dialog.h"
#include "support/child_process.h"
#include "support/language_guard.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The fixture joins the test base with DesktopFixture, whose start(), window(), program, home,
// prompt, opener and state the tests below use; language is a member of this class alone.
class WindowFaultsTest : public ::testing::Test, public test::DesktopFixture {
protected:
    // program is reset in the destructor body, so the running program ends before the member
    // language and the base fixture are destroyed; members and bases are always destroyed after
    // the body runs.
    ~WindowFaultsTest() override { program.reset(); }

    /// The shipped catalogs of these codes, where the window looks for them.
    void ship(std::initializer_list<const char*> codes) {
        // Each code's catalog folder is copied recursively from the locale folder beside the built
        // binary into the test home's resources/locale; std::filesystem::copy throws
        // filesystem_error when a catalog is absent, which fails the test.
        const std::string built = paths::folderOf(test::runtimeBinary("pictavo")) + "locale/";
        for (const char* code : codes)
            std::filesystem::copy(built + code, home.folder(std::string("resources/locale/") + code),
                                  std::filesystem::copy_options::recursive);
    }
    // Looks the menu item up by the object name "Language_" plus the code, and returns null when
    // no item has that name.
    QAction* languageItem(const char* code) const {
        return window().findChild<QAction*>(QString("Language_") + code);
    }
    // Reads the cell's display text through the view's model, so it checks what the model gives
    // rather than what is painted.
    std::string cell(QTreeView* view, int row, int column) const {
        return view->model()->index(row, column).data().toString().toStdString();
    }

    // Declared here, so it is destroyed after the destructor body has already reset program.
    test::LanguageGuard language;
};

TEST_F(WindowFaultsTest, TheFirstAddWatchAfterSwitchingToGermanIsLaidOutForItsTexts) {
    ship({"de"});
    start();
    window().fillDialogLists();
    languageItem("de")->trigger();
    bool looked = false;
    // The handler answers the next dialog that opens; looked proves it ran at all, since a dialog
    // that never opened would otherwise pass every check silently.
    test::answerNextDialog([&](QDialog& dialog) {
        looked = true;
        auto* section = dialog.findChild<SourceSection*>();
        ASSERT_NE(section, nullptr);
        std::vector<QWidget*> parts;
        // Only visible direct children of the source section are compared pairwise, and any
        // overlap fails with both object names; n parts give n(n-1)/2 checks, e.g. 4 parts give 6.
        for (QWidget* child : section->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) parts.push_back(child);
        for (size_t a = 0; a < parts.size(); ++a)
            for (size_t b = a + 1; b < parts.size(); ++b)
                EXPECT_FALSE(parts[a]->geometry().intersects(parts[b]->geometry()))
                    << parts[a]->objectName().toStdString() << " / " << parts[b]->objectName().toStdString();
        // A label without word wrap must be at least as wide as its size hint, so no longer German
        // text is cut off.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && !label->wordWrap())
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        // The first label found must no longer hold the English word "Source", which shows the
        // dialog took the new catalog.
        EXPECT_EQ(dialog.findChild<QLabel*>()->text().toStdString().find("Source"), std::string::npos);
        dialog.reject();
    });
    // addWatch opens the dialog, which the handler above inspects and then rejects.
    window().addWatch();
    EXPECT_TRUE(looked);
}

TEST_F(WindowFaultsTest, TheLogButtonsAreReachedWithTabAndTheirAccessKeys) {
    start();
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    auto* memo = window().findChild<QPlainTextEdit*>("MemoManualLog");
    // For each of the two log actions, the button the toolbar made for it must take Tab focus, and
    // its text must carry an ampersand, the marker of an access key.
    for (const char* name : {"ClearLogs_MemoManualLog", "ReportErrors_MemoManualLog"}) {
        SCOPED_TRACE(name);
        QAction* item = window().findChild<QAction*>(name);
        ASSERT_NE(item, nullptr);
        QWidget* button = qobject_cast<QToolBar*>(item->parent())->widgetForAction(item);
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
        EXPECT_THAT(button->property("text").toString().toStdString(), HasSubstr("&"));
    }
    // A line is logged first, so that a click on the clear button shows as the memo becoming
    // empty.
    program->core().log.LogLine("a line to clear");
    ASSERT_FALSE(memo->toPlainText().isEmpty());
    // The memo can empty only if Alt+L reaches the clear button; the wait below covers the
    // button's delayed click.
    QTest::keyClick(&window(), Qt::Key_L, Qt::AltModifier);
    // An access key clicks its button as a mouse would, a moment later.
    EXPECT_TRUE(test::processEventsUntil([&] { return memo->toPlainText().isEmpty(); }));
}

TEST_F(WindowFaultsTest, ALongLogLineWrapsSoItsTimeStaysInSight) {
    start();
    window().resize(800, 600);
    window().show();
    auto* memo = window().findChild<QPlainTextEdit*>("MemoManualLog");
    // The 400 x's make the line far wider than the 800-pixel window.
    program->core().log.LogLine(program->core().log.timeStamped(
        "Error, Can not convert " + std::string(400, 'x') + ".pptx! Error Reason is a long one", 8));
    QApplication::processEvents();
    // A maximum of 0 means the memo cannot scroll sideways, so the line wrapped instead of running
    // past the edge.
    EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0);
}

TEST_F(WindowFaultsTest, DeleteOnTheWatchPageAsksFirst) {
    start();
    for (const char* source : {"/in1", "/in2"})
        program->watchList().AddWatchRow({.sourcePath = source,
                                          .destination = jobs::ParseDestinationRule("Same File Path"),
                                          .fileFilter = {"*.ppt", ""}});
    // Index 1 is the watch page; selectAll and deleteRows then act on its two rows.
    window().pages()->setCurrentIndex(1);
    window().selectAll();
    // The first answer is No: both watches remain, and exactly one box was shown, naming the count
    // of 2. The second pass answers Yes and empties the list.
    prompt.answers = {false};
    window().deleteRows();
    ASSERT_EQ(program->watchList().size(), 2u);
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, "Delete the 2 selected watches?");
    prompt.answers = {true};
    window().deleteRows();
    EXPECT_TRUE(program->watchList().empty());
}

TEST_F(WindowFaultsTest, TheTypeOfAFolderRowFollowsTheLanguage) {
    start();
    const std::string folder = home.folder("decks");
    ASSERT_TRUE(program->manualList().AddManualRow(true, folder, {}, {}));
    // Column 3 is the Type column, which reads "folder" in English for a folder row.
    EXPECT_EQ(cell(window().manualView(), 0, 3), "folder");
    // The shell's names come from the shared MIME database, whatever catalogs the program has.
    program->settings().setLanguage("de");
    // The existing row's text changes with setLanguage alone, without being added again; a row
    // added later while Japanese is set also gets the Japanese name.
    EXPECT_EQ(cell(window().manualView(), 0, 3), "Ordner");
    program->settings().setLanguage("ja");
    EXPECT_EQ(cell(window().manualView(), 0, 3), "フォルダー");
    ASSERT_TRUE(program->manualList().AddManualRow(true, home.folder("more"), {}, {}));
    EXPECT_EQ(cell(window().manualView(), 1, 3), "フォルダー");
}

TEST_F(WindowFaultsTest, ADoubleClickOnAManualRowOpensItsDestinationDialog) {
    start();
    const std::string deck = home.path() + "deck.ppt";
    test::writeFile(deck, "deck");
    jobs::DestinationChoice first;
    first.folder = home.folder("first");
    ASSERT_TRUE(program->manualList().AddManualRow(true, deck, {}, first));
    // A watch row is also added and made current, so the dialog must still come from the manual
    // row that is clicked.
    program->watchList().AddWatchRow({.sourcePath = "/in", .destination = jobs::ParseDestinationRule("Same File Path")});
    window().watchView()->setCurrentIndex(window().watchView()->model()->index(0, 0));
    window().resize(800, 600);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));

    const std::string second = home.folder("second");
    std::string shown, title;
    // The handler records the dialog's object name and the folder it shows, types the second
    // folder and accepts, so the row should then hold the second folder.
    test::answerNextDialog([&](QDialog& dialog) {
        title = dialog.objectName().toStdString();
        shown = window().destinationDialog().choice().folder;
        window().destinationDialog().destination().setFolderText(QString::fromStdString(second));
        dialog.accept();
    });
    QTreeView* view = window().manualView();
    // Row 0's column 1 is clicked once to select it, then double clicked at the same point.
    const QRect cellRect = view->visualRect(view->model()->index(0, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellRect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellRect.center());
    EXPECT_EQ(title, "FormSetDestPath");
    EXPECT_EQ(shown, first.folder);
    EXPECT_EQ(program->manualList().rows()[0].destination.folder, second);
}

TEST_F(WindowFaultsTest, TheLanguageStoredAtShutdownIsTheCheckedItems) {
    ship({"de"});
    // The desktop's language (LANG) chose German; set.ini names none.
    common::UseLanguage("de", home.path() + "resources/locale/");
    start();
    ASSERT_TRUE(languageItem("de")->isChecked());
    // At shutdown set.ini is written, and it must name the checked language's code on a line
    // ending in CRLF.
    program->shutDown();
    EXPECT_THAT(test::readFile(state("set.ini")), HasSubstr("Language=de\r\n"));
}

}  // namespace
}  // namespace pictavo::gui
