/*
 * Tests the destination and watch dialogs in two ways: the plain jobs helpers (pattern preview,
 * pattern choices, help text, validation, history) without any window, and the real widgets of a
 * started program through DialogWidgetsTest. Widget tests drive the controls with click(), setText
 * and sent events. answerNextDialog runs a callback while the next modal dialog is open, so a test
 * can press OK several times and see validation keep the dialog up. FakeUserPrompt records every
 * message box, so both the texts and their order can be checked.
 */
#include "gui/destination_dialogs.h"
#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "gui/main_window_texts.h"
#include "gui/source_section.h"
#include "gui/watch_dialog.h"
#include "jobs/destination_dialog.h"

#include "desktop_fixture.h"
#include "support/fixed_clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The fixed local time is 2024-12-13 09:05:07. "*mmddyy" gives "*121324" (mm=12, dd=13, yy=24)
// with the star left in. The quoted "dir1" stays literal and each backslash shows as '/'. "* " is
// shown as typed. An empty pattern shows the full English date and time, and "*" alone shows its
// description instead of a name.
TEST(DestinationDialogTextsTest, ThePreviewExpandsThePatternButKeepsTheStar) {
    auto expand = jobs::patternExpander(DateTimeLocale::english());
    auto when = test::FixedClock::localTimePoint(2024, 12, 13, 9, 5, 7);
    struct Case {
        const char* pattern;
        const char* preview;
    };
    for (const Case& c : {Case{"*", "=the file name without file extension"}, {"*mmddyy", "=*121324"},
                          {"\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss", "=dir1/2024/12/13/*-09-05-07"},
                          {"* ", "=* "}, {"", "=12/13/2024 9:05:07 AM"}})
        EXPECT_EQ(jobs::DestinationPreview(c.pattern, expand, when), c.preview) << c.pattern;
    // The choices come in this fixed order, ending with the directory example.
    EXPECT_THAT(jobs::DestinationPatternChoices(),
                ElementsAre("*", "mmddyy*", "*mmddyy", "mmddyyyy*", "*mmddyyyy", "*mm_dd_yyyy",
                            "\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss"));
    // Only the opening of the help text is pinned.
    EXPECT_THAT(jobs::DestinationPatternHelp(),
                StartsWith("You can use below formats to set the file name with date and time\n"
                           "(include day,month,year,hour,minute,second etc), and can use the\n"
                           "directory separator character \\ to include directory in file name.\n"
                           "The following format specifiers are supported:\n"));
}

// The source is empty and a specified destination has no folder. Both messages appear, the source
// one first, so one press reports every problem. The first box is checked for its "Error" caption
// and icon.
TEST(DestinationDialogTextsTest, OkChecksTheSourceAndThenTheDestination) {
    test::FakeUserPrompt prompt;
    jobs::DestinationChoice specifiedEmpty;
    specifiedEmpty.sameFilePath = false;
    specifiedEmpty.sameTree = true;
    specifiedEmpty.pattern = "*mmddyy";
    EXPECT_FALSE(jobs::ValidateAddFoldersDialog("", specifiedEmpty, prompt));
    EXPECT_THAT(test::shownTexts(prompt),
                ElementsAre("Source File Path can not be empty!", "Destination File Path can not be empty!"));
    EXPECT_EQ(prompt.boxes[0].caption, "Error");
    EXPECT_EQ(prompt.boxes[0].icon, MessageIcon::Error);

    prompt.boxes.clear();
    // A default DestinationChoice needs no folder, so a non-empty source alone passes and shows
    // nothing.
    EXPECT_TRUE(jobs::ValidateAddFoldersDialog("/in", jobs::DestinationChoice{}, prompt));
    // The destination dialog checks only the destination: one box while the folder is empty, and
    // none once it is set.
    EXPECT_FALSE(jobs::ValidateDestinationDialog(specifiedEmpty, prompt));
    specifiedEmpty.folder = "/out";
    EXPECT_TRUE(jobs::ValidateDestinationDialog(specifiedEmpty, prompt));
    EXPECT_THAT(test::shownTexts(prompt), ElementsAre("Destination File Path can not be empty!"));
}

// "/TALKS" matches "/talks" ignoring letter case, so no second entry appears and the stored
// spelling stays. "/new" goes first. The empty text is remembered like any other, and its repeat
// adds nothing: ["", "/new", "/talks", "*.ppt"].
TEST(DestinationDialogTextsTest, TheHistoryPutsANewTextFirstIgnoringLetterCase) {
    std::vector<std::string> items{"/talks", "*.ppt"};
    jobs::RememberInHistory(items, "/TALKS");
    jobs::RememberInHistory(items, "/new");
    jobs::RememberInHistory(items, "");
    jobs::RememberInHistory(items, "");
    EXPECT_THAT(items, ElementsAre("", "/new", "/talks", "*.ppt"));
}

class DialogWidgetsTest : public ::testing::Test, public test::DesktopFixture {
protected:
    // start() runs in the constructor, so every test here has a built window.
    DialogWidgetsTest() { start(); }
};

TEST_F(DialogWidgetsTest, SetDestinationPathCouplesTheFolderBoxToItsButton) {
    DestinationSection& section = window().destinationDialog().destination();
    // Each dialog's label text is pinned exactly, spaces included; the watch dialog's label
    // differs (see the edit-watch test).
    EXPECT_EQ(section.specifiedPath()->text().toStdString(), "Specified  File  Path:");
    EXPECT_TRUE(section.samePath()->isChecked());
    EXPECT_FALSE(section.folderBox()->isEnabled());
    EXPECT_EQ(section.preview()->text().toStdString(), "=the file name without file extension");

    section.specifiedPath()->click();
    EXPECT_TRUE(section.folderBox()->isEnabled());
    folders.answer = home.folder("out");
    // The browser opens at the current folder text, and its answer replaces that text.
    section.setFolderText("/start");
    section.browseButton()->click();
    EXPECT_THAT(folders.startFolders, ElementsAre("/start"));
    EXPECT_EQ(section.folderText().toStdString(), folders.answer);
    section.patternBox()->setEditText("*mmddyy");
    // The rule is the folder, then "[Specified File]", then the pattern.
    EXPECT_EQ(window().destinationDialog().rule(), folders.answer + "[Specified File]*mmddyy");
    EXPECT_THAT(section.preview()->text().toStdString(), StartsWith("=*"));

    // "Same File Path" greys the folder out; a new folder text selects the specified path again.
    section.samePath()->click();
    EXPECT_FALSE(section.browseButton()->isEnabled());
    // Typing a folder while "Same File Path" is selected switches back to the specified path and
    // enables browsing again.
    section.setFolderText("/typed");
    EXPECT_TRUE(section.specifiedPath()->isChecked());
    EXPECT_TRUE(section.browseButton()->isEnabled());
}

// The Enter event is sent straight to the name group, so no real pointer is needed.
TEST_F(DialogWidgetsTest, TheHelpTextStandsAboveTheFileNameBoxWhileTheMouseIsOverItsGroup) {
    DestinationDialog& dialog = window().destinationDialog();
    dialog.show();
    DestinationSection& section = dialog.destination();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(section.nameGroup(), &enter);
    ASSERT_TRUE(section.help()->isVisible());
    QPoint box = section.patternBox()->mapTo(&dialog, QPoint(0, 0));
    // The help's left edge meets the box's left edge. Qt's bottom() is inclusive, so bottom()+1
    // equal to the box's top means it ends just above the box.
    EXPECT_EQ(section.help()->geometry().left(), box.x());
    EXPECT_EQ(section.help()->geometry().bottom() + 1, box.y());
    // Moving to (2,2) of the dialog leaves the group and hides the help.
    QTest::mouseMove(&dialog, QPoint(2, 2));
    EXPECT_FALSE(section.help()->isVisible());
    dialog.hide();
}

TEST_F(DialogWidgetsTest, EditWatchShowsARowAndGivesItBackUnchanged) {
    // The dialog's combo lists are filled before their contents are checked.
    window().fillDialogLists();
    WatchDialog& dialog = window().watchDialog();
    EXPECT_EQ(dialog.filterBox()->currentText().toStdString(), PresentationPatterns);
    EXPECT_EQ(dialog.formatBox()->count(), 5);
    EXPECT_EQ(dialog.destination().specifiedPath()->text().toStdString(), "Specified File  Path:");

    // The destination rule round trips: parsed into the row, shown in the dialog, and rebuilt
    // unchanged by BuildDestinationRule from the dialog's values.
    const std::string rule = "[With Same File Tree]/out[Specified File]*mmddyy";
    program->watchList().AddWatchRow({.sourcePath = "/in",
                                      .destination = jobs::ParseDestinationRule(rule),
                                      .fileFilter = {"*.ppt", "old;bak"},
                                      .includeSubFolders = true,
                                      .destinationFormat = "19=BMP Files(*.bmp)"});
    dialog.fillFrom(program->watchList()[0]);
    EXPECT_EQ(dialog.sourceBox()->text().toStdString(), "/in");
    EXPECT_EQ(dialog.filterBox()->text().toStdString(), "*.ppt");
    EXPECT_EQ(dialog.excludeBox()->text().toStdString(), "old;bak");
    EXPECT_TRUE(dialog.yesSubFolders()->isChecked());
    EXPECT_TRUE(dialog.destination().sameTree()->isChecked());
    // Index 1 holds the "19=BMP Files(*.bmp)" entry.
    EXPECT_EQ(dialog.formatBox()->currentIndex(), 1);
    auto values = dialog.values();
    EXPECT_EQ(watch::BuildDestinationRule(values), rule);
    EXPECT_EQ(values.formatCaption, "19=BMP Files(*.bmp)");

    // A format the list does not have leaves none selected.
    program->watchList().AddWatchRow({.sourcePath = "/in",
                                      .destination = jobs::ParseDestinationRule("Same File Path"),
                                      .fileFilter = {"*.ppt", ""},
                                      .destinationFormat = "5=TIFF"});
    dialog.fillFrom(program->watchList()[1]);
    EXPECT_EQ(dialog.formatBox()->currentIndex(), -1);
    EXPECT_TRUE(dialog.destination().samePath()->isChecked());
    // "Same File Tree" is greyed out while the same path is chosen.
    EXPECT_FALSE(dialog.destination().sameTree()->isEnabled());
    EXPECT_EQ(dialog.values().formatCaption, "");
}

TEST_F(DialogWidgetsTest, TheSourceRowsOfBothFolderDialogsStandEachOnItsOwnLine) {
    // Both folder dialogs share a SourceSection, so the same layout check runs on each.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&window().watchDialog(), &window().selectFolderDialog()}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        // Events are processed so the shown dialog has laid out its children before their geometry
        // is read.
        QApplication::processEvents();
        auto* section = dialog->findChild<SourceSection*>();
        ASSERT_NE(section, nullptr);
        std::vector<QWidget*> parts;
        for (QWidget* child : section->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) parts.push_back(child);
        // Every pair of visible direct children is compared; any overlap fails and names both
        // widgets.
        for (size_t a = 0; a < parts.size(); ++a)
            for (size_t b = a + 1; b < parts.size(); ++b)
                EXPECT_FALSE(parts[a]->geometry().intersects(parts[b]->geometry()))
                    << parts[a]->metaObject()->className() << " " << parts[a]->objectName().toStdString() << " over "
                    << parts[b]->metaObject()->className() << " " << parts[b]->objectName().toStdString();
        // The browse button sits beside the folder box it fills.
        auto* browse = section->findChild<QToolButton*>("BitBtnSourcePath");
        auto* source = section->findChild<QWidget*>("EditSourcePath");
        ASSERT_TRUE(browse && source);
        // The point at the source box's horizontal center and the button's vertical center must
        // lie inside the box, so the button's middle is level with the box.
        EXPECT_TRUE(source->geometry().contains(QPoint(source->geometry().center().x(), browse->geometry().center().y())));
        dialog->hide();
    }
}

TEST_F(DialogWidgetsTest, TheWatchDialogStaysOpenUntilItsBoxesAreFilled) {
    WatchDialog& dialog = window().watchDialog();
    // Empty values clear every box; "Same File Tree" stays disabled until a specified path is
    // chosen.
    dialog.setValues({});
    EXPECT_FALSE(dialog.destination().sameTree()->isEnabled());
    dialog.destination().specifiedPath()->click();
    dialog.destination().sameTree()->click();
    // The first two presses are refused and the dialog stays visible. Between them they record the
    // four boxes listed below. The third press, with a format chosen, closes it and ask() returns
    // true.
    test::answerNextDialog([&](QDialog& open) {
        open.accept();
        EXPECT_TRUE(open.isVisible());
        dialog.sourceBox()->setText("/in");
        dialog.destination().setFolderText("/out");
        // Without a format the watch would fail every file it sees.
        open.accept();
        EXPECT_TRUE(open.isVisible());
        dialog.formatBox()->setCurrentIndex(0);
        open.accept();
    });
    EXPECT_TRUE(dialog.ask("Add Watch"));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Add Watch");
    EXPECT_THAT(test::shownTexts(prompt),
                ElementsAre("Source File Path can not be empty!", "Destination File Path can not be empty!",
                            "Please select the destination file format", "Please select the destination file format"));
    // With the tree kept and no pattern, the rule has no "[Specified File]" part.
    EXPECT_EQ(watch::BuildDestinationRule(dialog.values()), "[With Same File Tree]/out");
}

}  // namespace
}  // namespace pictavo::gui
