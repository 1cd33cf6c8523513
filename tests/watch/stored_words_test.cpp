// watcher.ini keeps its markers and words in English whatever language the window shows, and
// reads back the ones an earlier version wrote translated.

#include "jobs/destination_rule.h"
#include "watch/watch_commands.h"
#include "watch/watcher_ini.h"

#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/fixtures.h"
#include "support/language_guard.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::watch {
namespace {

using Columns = std::vector<std::string>;

class StoredWords : public ::testing::Test {
protected:
    test::LanguageGuard guard;
    test::TempDir dir;
    std::string ini = dir.path() + "watcher.ini";

    void show(const char* code) { common::UseLanguage(code, test::testLocaleFolder()); }

    /// Where a file that appears in the watched folder /in/talks would go under the row's rule.
    std::string destinationOf(const WatchRow& row) {
        test::FixedClock clock(2024, 3, 5, 9, 5, 7);
        test::FakeUserPrompt prompt;
        jobs::DestinationContext context{clock, {}, prompt};
        return jobs::ResolveDestination("/in/talks/deck.pptx", row.destination, ".jpg", "/in/", context);
    }
};

TEST_F(StoredWords, ARuleSavedWhileGermanIsShownStaysEnglishAndShowsGerman) {
    show("de");
    WatchListStore store(ini);
    WatchList list;
    const std::string out = dir.folder("out");
    WatchDialogValues values{"/in", "*.ppt", "", true, "17=JPG/JPEG Files(*.jpg)", {false, out, true, "*-x"}};
    AddWatch(list, values, store);
    values.destination = {};
    values.includeSubFolders = false;
    AddWatch(list, values, store);

    EXPECT_EQ(test::readFile(ini),
              "record count2=2\r\n"
              "1\r\n/in\r\n[With Same File Tree]" + out + "[Specified File]*-x\r\n*.ppt\r\nYes\r\n17=JPG/JPEG Files(*.jpg)\r\n"
              "1\r\n/in\r\nSame File Path\r\n*.ppt\r\nNo\r\n17=JPG/JPEG Files(*.jpg)\r\n");
    EXPECT_EQ(list[0].displayColumns(),
              (Columns{"/in", "[Mit gleichem Dateibaum]" + out + "[Angegebene Datei]*-x", "*.ppt", "Ja",
                       "17=JPG/JPEG Files(*.jpg)", "bereit"}));
    EXPECT_EQ(list[1].displayColumns()[1], "Gleicher Dateipfad");
    EXPECT_EQ(DisplayStatus({WatchState::Watching, "/in/a.ppt"}), "überwacht /in/a.ppt");
    // Conversions go where the English rule says, never into folders named after the German words.
    EXPECT_EQ(destinationOf(list[0]), out + "talks/deck-x.jpg");
    EXPECT_EQ(destinationOf(list[1]), "/in/talks/deck.jpg");
}

TEST_F(StoredWords, WordsAnEarlierVersionStoredInAShippedLanguageAreReadAsEnglish) {
    const std::string out = dir.folder("out");
    test::writeFile(ini, "record count2=4\r\n"
                         "1\r\n/in\r\n[Mit gleichem Dateibaum]" + out + "[Angegebene Datei]*-x\r\n*.ppt\r\nJa\r\n\r\n"
                         "1\r\n/in\r\nMême chemin de fichier\r\n*.ppt\r\nOui\r\n\r\n"
                         "1\r\n/in\r\nGleicher Dateipfad[Angegebene Datei]*[Specified File]\r\n*.ppt\r\nNein\r\n\r\n"
                         "1\r\n/in\r\n/out/Ja[Mit gleichem Dateibaum]\r\n*.ppt\r\nmaybe\r\n\r\n");
    for (const char* shown : {"en", "de"}) {
        SCOPED_TRACE(shown);
        show(shown);
        WatchList list;
        LoadWatchList(ini, list);
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0].convertToText(), "[With Same File Tree]" + out + "[Specified File]*-x");
        EXPECT_EQ(list[0].subFolderText(), "Yes");
        EXPECT_EQ(list[1].convertToText(), "Same File Path");
        EXPECT_EQ(list[1].subFolderText(), "Yes");
        // The pattern after the first marker is the user's, whatever words it holds.
        EXPECT_EQ(list[2].convertToText(), "Same File Path[Specified File]*[Specified File]");
        EXPECT_EQ(list[2].subFolderText(), "No");
        // A marker counts only where the rule's grammar puts it; elsewhere it is part of a name.
        EXPECT_EQ(list[3].convertToText(), "/out/Ja[Mit gleichem Dateibaum]");
        EXPECT_EQ(list[3].subFolderText(), "No");
        EXPECT_EQ(destinationOf(list[0]), out + "talks/deck-x.jpg");
        EXPECT_EQ(destinationOf(list[1]), "/in/talks/deck.jpg");

        // Saved again, the file holds the English forms.
        SaveWatchList(ini + "2", list);
        EXPECT_THAT(test::readFile(ini + "2"), testing::Not(testing::AnyOf(
                                                   testing::HasSubstr("Gleicher"), testing::HasSubstr("\r\n[Mit gleichem"),
                                                   testing::HasSubstr("Même"), testing::HasSubstr("Ja\r\n"))));
    }
}

}  // namespace
}  // namespace pictavo::watch
