// "Change GUI Language": the menu from the catalog folders, switching at run time, the stored code.

#include "desktop_fixture.h"

#include "gui/destination_dialogs.h"
#include "gui/destination_section.h"
#include "gui/list_models.h"
#include "gui/main_window.h"
#include "shell/settings.h"
#include "support/fixtures.h"
#include "support/language_guard.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeView>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Catalogs are put in place before start(), since the language menu is built from the locale
// folders while the program starts.
class LanguageTest : public ::testing::Test, public test::DesktopFixture {
protected:
    // The program's shutdown stores and applies the language once more; it ends before the guard.
    ~LanguageTest() override { program.reset(); }

    /// Puts the tests' catalogs of these codes into the resource folder's locale folder.
    void ship(std::initializer_list<const char*> codes) {
        // home.folder creates resources/locale/<code> first; the test catalog folder of that code
        // is then copied into it with its sub-folders.
        for (const char* code : codes) {
            const std::string folder = home.folder(std::string("resources/locale/") + code);
            std::filesystem::copy(test::testLocaleFolder() + code, folder, std::filesystem::copy_options::recursive);
        }
    }
    void storeLanguage(const std::string& code) {
        test::writeFile(state("set.ini"), "[Veltrana\\Pictavo]\r\nLanguage=" + code + "\r\n");
    }
    std::string ini() const { return test::readFile(state("set.ini")); }

    // Each menu text, with " [x]" added when checked, for example "Deutsch [x]".
    std::vector<std::string> items() const {
        std::vector<std::string> texts;
        for (QAction* item : window().languageMenu()->actions())
            texts.push_back(item->text().toStdString() + (item->isChecked() ? " [x]" : ""));
        return texts;
    }
    // Language items are found by the object name "Language_" plus the code.
    QAction* item(const char* code) const { return window().findChild<QAction*>(QString("Language_") + code); }
    std::vector<std::string> menuTitles() const {
        std::vector<std::string> titles;
        for (QAction* menu : window().menuBar()->actions()) titles.push_back(menu->text().toStdString());
        return titles;
    }
    std::string header(QTreeView* view, int section) const {
        return view->model()->headerData(section, Qt::Horizontal).toString().toStdString();
    }
    std::string cell(QTreeView* view, int row, int column) const {
        return view->model()->index(row, column).data().toString().toStdString();
    }

    test::LanguageGuard guard;
};

TEST_F(LanguageTest, ChoosingGermanRetranslatesTheWindowKeepsTheCaptionAndIsStored) {
    ship({"de", "fr"});
    // An empty "xx" folder and an "en" folder add no entries of their own: the menu below lists
    // English, German and French only.
    home.folder("resources/locale/xx");
    home.folder("resources/locale/en");
    start();
    MainWindow& w = window();
    // Rows in both lists let the test check that table headers and cells are translated too.
    program->watchList().AddWatchRow({.checked = true,
                                      .sourcePath = "/in",
                                      .destination = jobs::ParseDestinationRule("Same File Path"),
                                      .fileFilter = {"*.ppt", ""},
                                      .includeSubFolders = true,
                                      .destinationFormat = ""});
    program->manualList().AddManualRow(true, home.folder("talks"), {true, {"*.ppt"}, ""}, {});
    const QString caption = w.windowTitle();

    EXPECT_THAT(items(), ElementsAre("English", "German", "French"));
    EXPECT_TRUE(w.languageMenu()->menuAction()->isVisible());

    // Triggering stores the code at once, and the window caption stays the same.
    item("de")->trigger();
    EXPECT_THAT(ini(), HasSubstr("Language=de\r\n"));
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(caption.toStdString(), "Pictavo 3.0 Build130220");
    // The entries themselves are named in the chosen language.
    EXPECT_THAT(items(), ElementsAre("Englisch", "Deutsch [x]", "Französisch"));
    EXPECT_EQ(menuTitles()[0], "&Datei");
    EXPECT_EQ(w.pages()->tabText(0).toStdString(), "Manuelle Konvertierung");
    EXPECT_EQ(w.formatPanel()->findChild<QLabel*>()->text().toStdString(), "Zielformat:");
    EXPECT_EQ(header(w.manualView(), 1), "Konvertieren nach");
    EXPECT_EQ(cell(w.manualView(), 0, 1), "Gleicher Dateipfad");
    EXPECT_EQ(cell(w.watchView(), 0, 3), "Ja");
    EXPECT_EQ(cell(w.watchView(), 0, 5), "bereit");
    // What is stored stays English.
    EXPECT_EQ(program->watchList()[0].convertToText(), "Same File Path");

    // A dialog takes the language the next time it is shown.
    test::answerNextDialog([](QDialog& open) { open.reject(); });
    // ask() shows the dialog, and the queued answer rejects it at once.
    w.destinationDialog().ask();
    EXPECT_EQ(w.destinationDialog().windowTitle().toStdString(), "Zielpfad festlegen");
    EXPECT_EQ(w.destinationDialog().destination().samePath()->text().toStdString(), "Gleicher Dateipfad");

    // Switching back to English restores every text, the cells included.
    item("en")->trigger();
    EXPECT_THAT(ini(), HasSubstr("Language=en\r\n"));
    EXPECT_THAT(items(), ElementsAre("English [x]", "German", "French"));
    EXPECT_EQ(menuTitles()[0], "&File");
    EXPECT_EQ(w.pages()->tabText(0).toStdString(), "Manual Conversion");
    EXPECT_EQ(cell(w.watchView(), 0, 3), "Yes");
    EXPECT_EQ(w.windowTitle(), caption);
}

// The stored code is applied while the program starts and written again by the shutdown.
TEST_F(LanguageTest, TheStoredLanguageIsAppliedAtStartAndStoredAgainAtShutdown) {
    ship({"de"});
    storeLanguage("de");
    start();
    EXPECT_THAT(items(), ElementsAre("Englisch", "Deutsch [x]"));
    EXPECT_EQ(menuTitles()[0], "&Datei");
    EXPECT_EQ(window().windowTitle().toStdString(), "Pictavo 3.0 Build130220");
    program->shutDown();
    EXPECT_THAT(ini(), HasSubstr("Language=de\r\n"));
}

// Only German is shipped while "fr" is stored: the texts stay English, no item is checked, and the
// code survives shutdown.
TEST_F(LanguageTest, AStoredCodeWithoutItsCatalogShowsEnglishChecksNothingAndIsKept) {
    ship({"de"});
    storeLanguage("fr");
    start();
    EXPECT_THAT(items(), ElementsAre("English", "German"));
    EXPECT_EQ(menuTitles()[0], "&File");
    program->shutDown();
    EXPECT_THAT(ini(), HasSubstr("Language=fr\r\n"));
}

// A folder without a catalog leaves only English, so the sub-menu is hidden and no Language key is
// ever written.
TEST_F(LanguageTest, WithoutCatalogFoldersTheSubMenuIsHiddenAndNothingIsStored) {
    home.folder("resources/locale/xx");
    start();
    EXPECT_THAT(items(), ElementsAre("English"));
    EXPECT_FALSE(window().languageMenu()->menuAction()->isVisible());
    program->shutDown();
    EXPECT_THAT(ini(), testing::Not(HasSubstr("Language=")));
}

TEST_F(LanguageTest, ACatalogThatIsNotUtf8IsRefused) {
    const std::string folder = home.folder("resources/locale/de/LC_MESSAGES");
    std::filesystem::copy_file(test::testLocaleFolder() + "de/LC_MESSAGES/default.mo", folder + "default.mo");
    // The same catalog declaring another character set.
    std::string bytes = test::readFile(folder + "default.mo");
    // Both "charset=UTF-8" and "charset=CP850" are 13 bytes, so the swap keeps the file's size and
    // offsets unchanged.
    const size_t at = bytes.find("charset=UTF-8");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 13, "charset=CP850");
    test::writeFile(folder + "default.mo", bytes);
    storeLanguage("de");
    start();
    // German is still listed and checked as the stored code, yet the refused catalog leaves the
    // texts English.
    EXPECT_THAT(items(), ElementsAre("English", "German [x]"));
    EXPECT_EQ(menuTitles()[0], "&File");
}

}  // namespace
}  // namespace pictavo::gui
