// The type lists of "Add Files", "Add Sub-Folders" and the watch dialog: the presentation types of
// the desktop entry after the original entries, the filter last used remembered in set.ini, and
// names typed in quotes in the real file dialog.

#include "desktop_fixture.h"

#include "common/mask_match.h"
#include "gui/destination_dialogs.h"
#include "gui/file_filters.h"
#include "gui/history_combo.h"
#include "gui/main_window_texts.h"
#include "gui/watch_dialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>
#include <QTimer>

#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// The MIME types the desktop entry says the program opens.
std::vector<std::string> desktopEntryMimeTypes() {
    // PICTAVO_SOURCE_DIR locates the source tree. If the entry cannot be read, the empty result
    // fails the size assertion in the test below.
    std::ifstream entry(std::string(PICTAVO_SOURCE_DIR) + "/resources/pictavo.desktop");
    std::string line;
    while (std::getline(entry, line))
        if (line.starts_with("MimeType=")) {
            std::vector<std::string> types;
            // substr(9) skips "MimeType=". Empty pieces from a trailing ';' are dropped, so
            // "MimeType=a;b;" gives {a, b}.
            std::istringstream list(line.substr(9));
            for (std::string type; std::getline(list, type, ';');)
                if (!type.empty()) types.push_back(type);
            return types;
        }
    return {};
}

// Splits on ';' and stops at the first mask that matches; an empty list matches nothing.
bool anyPatternMatches(const std::string& patterns, const std::string& name) {
    std::istringstream list(patterns);
    for (std::string pattern; std::getline(list, pattern, ';');)
        if (MatchesMask(name, pattern)) return true;
    return false;
}

TEST(FilterLists, TheOriginalEntriesComeFirstThenEveryPresentationTypeOfTheDesktopEntry) {
    test::qtTestApplication();
    // Index 6 follows the six original entries; the checks at the end use it as the presentation
    // entry.
    const auto sources = sourceFilterList();
    EXPECT_THAT(std::vector<std::string>(sources.begin(), sources.begin() + 6),
                ElementsAre("*.ppt;*.pptx;*.pps", "*.htm;*.html", "*.pot", "*.pre",
                            "*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps", "*.ppa"));
    // In the "Add Files" list, index 3 is the all-files entry and index 4 the presentation one.
    const auto choices = addFilesFilters();
    ASSERT_GE(choices.size(), 5u);
    EXPECT_EQ(choices[0].caption, "PowerPointer Files(*.ppt;*.pptx;*.pps)");
    EXPECT_EQ(choices[1].patterns, "*.htm;*.html");
    EXPECT_EQ(choices[2].patterns, "*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps");
    EXPECT_EQ(choices[3].patterns, "*.*");
    EXPECT_EQ(choices[4].caption, std::string("Presentation Files(") + PresentationPatterns + ")");

    // Matched exactly, as the file dialog matches: no widening of three-letter extensions there.
    const auto types = desktopEntryMimeTypes();
    // Each listed type must be known to Qt's MIME database. Each of its suffixes, as
    // "deck.<suffix>", must match the presentation patterns.
    ASSERT_GE(types.size(), 10u);
    QMimeDatabase mime;
    for (const auto& type : types) {
        const QMimeType known = mime.mimeTypeForName(QString::fromStdString(type));
        ASSERT_TRUE(known.isValid()) << type;
        for (const QString& suffix : known.suffixes()) {
            // .ppz is a "Pack and Go" archive that the office cannot open, not a presentation.
            if (suffix == "ppz") continue;
            const std::string name = "deck." + suffix.toStdString();
            EXPECT_TRUE(anyPatternMatches(PresentationPatterns, name)) << type << " " << name;
        }
    }
    // These names are checked against both lists, the source list's entry 6 and the Add Files
    // entry 4.
    for (const char* name : {"deck.odp", "deck.fodp", "deck.ppsx", "deck.pptm", "deck.potx", "deck.potm"}) {
        EXPECT_TRUE(anyPatternMatches(sources[6], name)) << name;
        EXPECT_TRUE(anyPatternMatches(choices[4].patterns, name)) << name;
    }
}

// Text without quotes is one name, spaces included. Quoted parts are each a name, even without a
// space between them. Empty quotes and an unclosed quote add nothing, and empty text gives no
// names.
TEST(TypedFileNames, QuotedNamesEachOrTheWholeText) {
    struct Case {
        const char* typed;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {}},
        {"deck one.ppt", {"deck one.ppt"}},
        {"\"a.ppt\" \"b.odp\"", {"a.ppt", "b.odp"}},
        {"\"a.ppt\"\"b.odp\" \"\" \"c", {"a.ppt", "b.odp"}},
        {"\"/abs/x.pptx\"", {"/abs/x.pptx"}},
    };
    for (const Case& c : cases) EXPECT_EQ(typedFileNames(c.typed), c.names) << c.typed;
}

class RememberedFilterTest : public ::testing::Test, public test::DesktopFixture {};

// The fake reports that the person picked the OpenDocument filter. The next modal dialog is
// rejected. shownFirst collects, over both runs, the filter each chooser showed first.
TEST_F(RememberedFilterTest, AddFilesOffersTheFilterLastChosenAlsoAfterARestart) {
    start();
    const std::string deck = home.file("a.odp", "deck");
    files.answer = {deck};
    files.answerFilter = OpenDocumentPatterns;
    test::answerNextDialog([](QDialog& dialog) { dialog.reject(); });
    window().addFiles();
    ASSERT_THAT(files.shownFirst, ElementsAre(PresentationPatterns));
    EXPECT_THAT(test::readFile(state("set.ini")), HasSubstr(std::string("Add Files Filter=") + OpenDocumentPatterns));

    // The first program is destroyed before the second one starts over the same state folder, so
    // only set.ini carries the filter across.
    program.reset();
    start();
    files.answer.clear();
    window().addFiles();
    EXPECT_THAT(files.shownFirst, ElementsAre(PresentationPatterns, OpenDocumentPatterns));
}

// A filter typed in "Add Folders" becomes the starting filter of both folder dialogs after a
// restart.
TEST_F(RememberedFilterTest, ANewWatchStartsWithTheFilterLastUsedInEitherFolderDialog) {
    start();
    window().fillDialogLists();
    EXPECT_EQ(window().watchDialog().filterBox()->text().toStdString(), PresentationPatterns);
    EXPECT_EQ(window().selectFolderDialog().fileTypeBox()->text().toStdString(), PresentationPatterns);

    const std::string talks = home.folder("talks");
    test::answerNextDialog([&](QDialog& dialog) {
        window().selectFolderDialog().sourceBox()->setText(QString::fromStdString(talks));
        window().selectFolderDialog().fileTypeBox()->setText("*.odp;*.key");
        dialog.accept();
    });
    window().addFolders();
    ASSERT_EQ(window().manualView()->model()->rowCount(), 1);

    program.reset();
    start();
    window().fillDialogLists();
    EXPECT_EQ(window().watchDialog().filterBox()->text().toStdString(), "*.odp;*.key");
    // The remembered text is shown while the item count still equals the size of sourceFilterList.
    EXPECT_EQ(window().watchDialog().filterBox()->count(), static_cast<int>(sourceFilterList().size()));
    EXPECT_EQ(window().selectFolderDialog().fileTypeBox()->text().toStdString(), "*.odp;*.key");
}

TEST_F(RememberedFilterTest, TheFileDialogKeepsEveryQuotedNameThatExists) {
    const std::string folder = home.folder("decks");
    const std::string a = home.file("decks/a.ppt", "deck"), b = home.file("decks/b.odp", "deck");
    QtFileChooser chooser;
    // A zero-delay timer runs once the real modal file dialog's own loop is running, and
    // activeModalWidget() finds it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->setDirectory(QString::fromStdString(folder));
        // Typed once the folder shows, as a person types: the dialog then reports what its list selects.
        auto* list = dialog->findChild<QListView*>("listView");
        // The wait lasts until the listing shows its one .ppt file, so the typed names meet a
        // loaded folder.
        test::processEventsUntil([&] { return list->model()->rowCount(list->rootIndex()) == 1; });
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.ppt\" \"b.odp\" \"gone.ppt\"");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The first choice shows .ppt files alone, so the dialog by itself reports a.ppt only.
    std::string filter = "*.ppt;*.pptx;*.pps";
    // b.odp is kept although the filter hides it, and the missing gone.ppt is dropped. The filter
    // passed in comes back unchanged.
    EXPECT_THAT(chooser.chooseFiles(addFilesFilters(), filter), ElementsAre(a, b));
    EXPECT_EQ(filter, "*.ppt;*.pptx;*.pps");
}

}  // namespace
}  // namespace pictavo::gui
