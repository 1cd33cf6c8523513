/*
 * Exercises ConversionDriver end to end against a scripted presentation program that records each
 * automation call, checking the calls in order, the pictures and result line left in the export
 * folder, and how the host is kept, restarted or released across conversions. Each TEST_F gets a
 * fixture whose driver() builds one ConversionDriver on first use from the fixture's registry,
 * pump, prompt and parts, so every conversion in a test shares that driver and its host. Tests
 * that need the driver's own image output or a real watchdog build a separate ConversionDriver
 * with only the files and watchdogs parts set. Failure reasons come back through the shared error
 * string, and the last two tests check the free helpers MajorVersion and ResultFilePath directly.
 */
#include "engine/conversion_driver.h"
#include "common/translate.h"
#include "engine/export_folder.h"

#include "support/fake_bmp.h"
#include "support/fake_file_system.h"
#include "support/fake_image_output.h"
#include "support/fake_presentation_program.h"
#include "support/fake_text_converter.h"
#include "support/fake_watchdog.h"
#include "support/fake_window_system.h"
#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pictavo::engine {
namespace {

using test::FakePresentationProgram;
using test::readFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Option block that convert() passes when a test gives none; plugin tests pass the same block with
// a runplugin or runpluginsave line added before textdelimit.
constexpr const char* DefaultOptions = "\r\ntextdelimit=-1\r\n\r\n";

// Holds one temporary folder tree and the parts a ConversionDriver is built from; members are
// built in declaration order, so dir exists before the constructor body asks it for folders.
class ConversionDriverTest : public ::testing::Test {
protected:
    // Registers the scripted program so the driver can reach it through the registry, makes the
    // state folder the only entry in files.folders, which is where the plugin tests put
    // plugin.bas, and creates the out folder that destinations live in.
    ConversionDriverTest() {
        program->registerIn(registry);
        pluginDir = dir.folder("state");
        files.folders = {pluginDir};
        out = dir.folder("out");
    }

    // Builds the driver on first use and returns the same instance afterwards, which is why two
    // conversions in one test can share one host, as ResultFileHoldsOnlyTheLatestLine checks with
    // one automation start.
    ConversionDriver& driver() {
        if (!driver_) {
            DriverParts parts;
            parts.files = &files;
            parts.clock = &clock;
            parts.images = &images;
            parts.textConverter = &texts;
            parts.watchdogs = &watchdogs;
            // The parts point at fixture members declared before driver_, so they are destroyed
            // after it and outlive the driver.
            driver_ = std::make_unique<ConversionDriver>(registry, pump, prompt, parts);
        }
        return *driver_;
    }

    // Runs one conversion on the shared driver with code 17 unless told otherwise; error is the
    // out-parameter each test inspects after the call.
    bool convert(const std::string& source, const std::string& destination, const std::string& code = "17",
                 const std::string& options = DefaultOptions) {
        return driver().ConvertDocument(source, destination, code, options, error);
    }

    // Writes a source under the temp tree; the default content is read as two slides of 8x6, and
    // other tests add keys such as title, open-error, saveas-error, close-error and dialog to
    // script the program's answers.
    std::string doc(const std::string& name, const std::string& content = "slides=2\nsize=8x6\n") {
        return dir.file(name, content);
    }

    // Keeps only calls on the open presentation, macro runs and module imports or removals, so
    // plugin tests can compare the save stage in order without the start-up and open calls;
    // rfind(prefix, 0) == 0 is a starts-with test.
    std::vector<std::string> saveStageCalls() const {
        std::vector<std::string> result;
        for (const auto& c : program->calls())
            if (c.rfind("Presentation.", 0) == 0 || c.rfind("Application.Run", 0) == 0 ||
                c.rfind("VBComponents.", 0) == 0)
                result.push_back(c);
        return result;
    }

    // Temporary tree holding sources, the state folder and the out folder; folder paths from it
    // end in a separator, as out + "deck.jpg" relies on.
    test::TempDir dir;
    // Records each automation call in order; tests read calls(), countCalls, which matches by
    // prefix, and automationStarts().
    std::shared_ptr<FakePresentationProgram> program = FakePresentationProgram::make();
    automation::ServerRegistry registry;
    test::FakeMessagePump pump;
    test::FakeUserPrompt prompt;
    test::FakeFileSystem files;
    // Fixed at 12:34:56, which is why every expected result line starts with that time.
    test::FixedClock clock{2024, 12, 13, 12, 34, 56};
    test::FakeImageOutput images;
    test::FakeTextConverter texts;
    test::FakeWatchdogFactory watchdogs;
    // Empty until driver() first runs.
    std::unique_ptr<ConversionDriver> driver_;
    // pluginDir and out end in a separator; error receives the driver's message from each convert.
    std::string pluginDir, out, error;
};

// Traces a jpg request: the server is attached and created, its version read, the source opened
// read-only, the title read, then SaveAs writes into the work folder's export subfolder with
// format 19 before Close; three 96x72 bitmaps land in out/deck and the image output gets the jpg
// destination.
TEST_F(ConversionDriverTest, JpgRequestExportsBmpAndWritesTheSuccessLine) {
    std::string source = doc("deck.ppt", "slides=3\nsize=96x72\ntitle=Quarter\n");
    std::string destination = out + "deck.jpg";
    ASSERT_TRUE(convert(source, destination, "17")) << error;
    EXPECT_EQ(error, "");

    EXPECT_THAT(program->calls(),
                ElementsAre("Server.attach", "Server.create", "Application.Version", "Application.Presentations",
                            "Presentations.Open(FileName=" + source + ", ReadOnly=True, WithWindow=False)",
                            "Presentation.BuiltInDocumentProperties(title)", "DocumentProperty.Value",
                            "Presentation.SaveAs(FileName=" + files.workFolders.back() + "export/deck.jpg, FileFormat=19)",
                            "Presentation.Close"));
    for (int i = 1; i <= 3; ++i) {
        int w = 0, h = 0;
        ASSERT_TRUE(test::readBmpSize(out + "deck/Slide" + std::to_string(i) + ".BMP", w, h));
        EXPECT_EQ(w, 96);
        EXPECT_EQ(h, 72);
    }
    EXPECT_THAT(images.destinations, ElementsAre(destination));
    // The line is the clock time, padding, then the verb and both paths, written to
    // out/deck/deck.log.
    EXPECT_EQ(readFile(out + "deck/deck.log"), "12:34:56        successfully convert " + source + " to " + destination);
    // A successful run makes four pump passes, against two when the open fails.
    EXPECT_EQ(pump.processed, 4);
    // One watchdog is armed for the conversion and disarmed afterwards; its argument text is
    // compared as recorded.
    EXPECT_THAT(watchdogs.events, ElementsAre("Arm(|32770|soffice.bin||button#2|60000)", "Disarm"));
    // Close leaves no presentation open in the program.
    EXPECT_EQ(program->openPresentations(), 0);
}

// Codes 17, 16 and 19 each reach SaveAs as FileFormat=19; clearCalls resets the log so each count
// covers one round.
TEST_F(ConversionDriverTest, FormatCodesSentToTheProgram) {
    std::string source = doc("deck.ppt");
    for (auto [code, sent] : {std::pair{"17", "19"}, {"16", "19"}, {"19", "19"}}) {
        program->clearCalls();
        ASSERT_TRUE(convert(source, out + "deck.bmp", code)) << error;
        EXPECT_EQ(program->countCalls("Presentation.SaveAs(FileName=" + files.workFolders.back() + "export/deck.bmp, FileFormat=" + sent + ")"), 1)
            << code;
    }
}

// A second run over the same export folder replaces deck.log's line instead of appending, and
// reuses the host the first run started.
TEST_F(ConversionDriverTest, ResultFileHoldsOnlyTheLatestLine) {
    std::string source = doc("deck.ppt");
    ASSERT_TRUE(convert(source, out + "deck.jpg"));
    ASSERT_TRUE(convert(source, out + "deck.jpg"));
    EXPECT_EQ(readFile(out + "deck/deck.log"), "12:34:56        successfully convert " + source + " to " + out + "deck.jpg");
    EXPECT_EQ(program->automationStarts(), 1) << "the second conversion reuses the host";
}

// The destination folder is checked before any automation call, so the log stays empty; the
// message names the folder without its trailing separator.
TEST_F(ConversionDriverTest, MissingDestinationFolderFailsWithoutTouchingTheHost) {
    std::string source = doc("deck.ppt");
    EXPECT_FALSE(convert(source, dir.path() + "nowhere/deck.jpg"));
    EXPECT_EQ(error, dir.path() + "nowhere directory do not exist");
    EXPECT_TRUE(program->calls().empty());
}

// When no server is installed the error joins HostNotInstalledMessage with the program's own
// reason in parentheses, and no export folder is made.
TEST_F(ConversionDriverTest, HostNotInstalled) {
    program->setInstalled(false);
    EXPECT_FALSE(convert(doc("deck.ppt"), out + "deck.jpg"));
    EXPECT_EQ(error, std::string(HostNotInstalledMessage) + " (" + test::FakeNotInstalledMessage + ")");
    EXPECT_FALSE(fs::exists(out + "deck"));
}

// After the user closes the program the driver starts another, giving two automation starts; a
// host the driver started is marked to quit at the end.
TEST_F(ConversionDriverTest, HostClosedBetweenTwoConversionsIsStartedAgain) {
    std::string source = doc("deck.ppt");
    ASSERT_TRUE(convert(source, out + "a.jpg"));
    program->closeByUser();
    ASSERT_TRUE(convert(source, out + "b.jpg")) << error;
    EXPECT_EQ(program->automationStarts(), 2);
    EXPECT_TRUE(driver().host().quitAtEnd());
}

// With a limit of two documents, bad.ppt and a.jpg make two, so b.jpg runs in a freshly started
// office: two starts and one Application.Quit, while only the two good runs reach the image
// output.
TEST_F(ConversionDriverTest, EveryOpenCountsTowardsTheRestartOfTheOffice) {
    driver().host().SetRestartAfterDocuments(2);
    // A document the office refuses has been loaded into it all the same.
    EXPECT_FALSE(convert(doc("bad.ppt", "open-error=Damaged.\n"), out + "bad.jpg"));
    ASSERT_TRUE(convert(doc("deck.ppt"), out + "a.jpg")) << error;
    EXPECT_EQ(program->automationStarts(), 1);
    ASSERT_TRUE(convert(doc("deck.ppt"), out + "b.jpg")) << error;
    EXPECT_EQ(program->automationStarts(), 2);
    EXPECT_EQ(program->countCalls("Application.Quit"), 1);
    EXPECT_EQ(images.destinations.size(), 2u);
}

// A program the user already started is attached to, so no automation start happens; ReleaseHost
// leaves it running and makes it visible as its last call.
TEST_F(ConversionDriverTest, AttachedHostIsReusedAndOnlyShownAtRelease) {
    program->startByUser();
    ASSERT_TRUE(convert(doc("deck.ppt"), out + "deck.jpg")) << error;
    EXPECT_EQ(program->automationStarts(), 0);
    driver().ReleaseHost();
    EXPECT_TRUE(program->running());
    EXPECT_EQ(program->calls().back(), "Application.Visible=True");
}

// Returns the names directly in folder, sorted so expectations list them in a fixed order;
// directory_iterator throws if the folder is missing.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A bracketed source name is opened through deck(1).ppt in a private work folder, not beside the
// source; pictures, folder and log take the bracket-free name and the log names the copy.
TEST_F(ConversionDriverTest, BracketNameIsConvertedThroughAPrivateCopyThatIsRemoved) {
    std::string source = doc("in/deck[1].ppt");
    // A copy beside the source would appear in a watched folder as a new file.
    std::vector<std::string> besideSourceAtOpen;
    fs::perms copyFolderAtOpen{};
    // The hook runs on each recorded call; at the open it captures the source folder's entries and
    // the copy folder's permission bits, since both are gone by the end of the run.
    program->setOnCall([&](const std::string& call) {
        if (call.rfind("Presentations.Open", 0) != 0) return;
        besideSourceAtOpen = entriesOf(dir.path() + "in");
        copyFolderAtOpen = fs::status(files.workFolders.at(0)).permissions() & fs::perms::all;
    });
    ASSERT_TRUE(convert(source, out + "deck[1].jpg")) << error;
    ASSERT_EQ(files.workFolders.size(), 1u);
    const std::string copy = files.workFolders[0] + "deck(1).ppt";
    EXPECT_EQ(driver().lastBracketCopy(), copy);
    EXPECT_THAT(besideSourceAtOpen, ElementsAre("deck[1].ppt"));
    // owner_all alone means read, write and execute for the owner and nothing for group or others.
    EXPECT_EQ(copyFolderAtOpen, fs::perms::owner_all) << "the copy's folder is private";
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + copy + ","), 1);
    EXPECT_TRUE(fs::exists(out + "deck(1)/Slide1.BMP"));
    EXPECT_EQ(readFile(out + "deck(1)/deck(1).log"),
              "12:34:56        successfully convert " + copy + " to " + out + "deck(1).jpg");
    // The work folder is removed after the conversion while the source stays.
    EXPECT_FALSE(fs::exists(files.workFolders[0])) << "the copy and its folder go";
    EXPECT_TRUE(fs::exists(source));
}

// In the expected copy name each byte the comment below calls invalid becomes an underscore, the
// valid character is kept, and [1] becomes (1).
TEST_F(ConversionDriverTest, APathThatIsNotUtf8IsConvertedThroughACopyTheProgramCanNameAndReportedAsItself) {
    // Bytes of Latin-1 and a cut-off UTF-8 character, in the folder and the name; valid characters stay.
    const std::string source = doc("in \xe9/d\xe9" "ck \xc3 \xc3\xa9 [1].ppt");
    // Unlike the bracket case, the success line names the original source, escaped by
    // common::printableText, rather than the copy.
    ASSERT_TRUE(convert(source, out + "deck.jpg")) << error;
    ASSERT_EQ(files.workFolders.size(), 1u);
    const std::string copy = files.workFolders[0] + "d_ck _ \xc3\xa9 (1).ppt";
    EXPECT_EQ(driver().lastBracketCopy(), copy);
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + copy + ","), 1);
    // The file itself, shown escaped as every line that names a file does.
    EXPECT_EQ(readFile(out + "deck/deck.log"),
              "12:34:56        successfully convert " + common::printableText(source) + " to " + out + "deck.jpg");
    EXPECT_FALSE(fs::exists(files.workFolders[0]));
    EXPECT_TRUE(fs::exists(source));
}

// Only the file name's brackets are replaced: the source folder and out/[final] keep theirs, and a
// plain name in such a folder still exports to plain/.
TEST_F(ConversionDriverTest, FoldersNamedWithBracketsKeepTheirNames) {
    std::string source = doc("[2024] talks/deck[1].ppt");
    std::string target = dir.folder("out/[final]");
    ASSERT_TRUE(convert(source, target + "deck[1].jpg")) << error;
    const std::string copy = driver().lastBracketCopy();
    EXPECT_EQ(fs::path(copy).filename(), "deck(1).ppt");
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + copy + ","), 1);
    EXPECT_TRUE(fs::exists(target + "deck(1)/Slide1.BMP"));
    EXPECT_FALSE(fs::exists(copy));

    ASSERT_TRUE(convert(doc("[2024] talks/plain.ppt"), target + "plain.jpg")) << error;
    EXPECT_TRUE(fs::exists(target + "plain/Slide1.BMP"));
}

// A user file already named deck(1).ppt beside the source is neither opened nor overwritten, since
// the copy goes to the work folder.
TEST_F(ConversionDriverTest, ExistingFileWithTheBracketFreeNameIsLeftAlone) {
    std::string source = doc("in/deck[1].ppt");
    std::string existing = doc("in/deck(1).ppt", "the user's own file");
    ASSERT_TRUE(convert(source, out + "deck[1].jpg")) << error;
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + driver().lastBracketCopy() + ","), 1);
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + existing), 0);
    EXPECT_EQ(readFile(existing), "the user's own file");
}

// The copy needs no write access to the source folder; permissions are restored before the
// assertion so the tree can be removed even when it fails.
TEST_F(ConversionDriverTest, BracketNameInAReadOnlyFolderConverts) {
    std::string source = doc("locked/deck[1].ppt");
    fs::permissions(dir.path() + "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool ok = convert(source, out + "deck[1].jpg");
    fs::permissions(dir.path() + "locked", fs::perms::owner_all);
    ASSERT_TRUE(ok) << error;
    EXPECT_THAT(entriesOf(dir.path() + "locked"), ElementsAre("deck[1].ppt"));
}

// busyCopies makes that many copy attempts fail as sharing violations; with 2 the driver sleeps
// 1000 ms twice and succeeds on the third of three copies.
TEST_F(ConversionDriverTest, BracketCopyWaitsOnSharingViolationsUntilShutdown) {
    std::string source = doc("deck[1].ppt");
    files.busyCopies = 2;
    ASSERT_TRUE(convert(source, out + "deck.jpg")) << error;
    EXPECT_THAT(files.sleeps, ElementsAre(1000, 1000));
    EXPECT_EQ(files.copies.size(), 3u);

    // Once the program shuts down it stops waiting, and the open of the missing copy fails.
    files.sleeps.clear();
    // With -1 every copy is busy; the pump sets shutdown on its next pass, so the driver sleeps
    // once, stops retrying and the open of the absent copy fails.
    files.busyCopies = -1;
    pump.onProcess = [&] { pump.shutdown = true; };
    EXPECT_FALSE(convert(source, out + "deck.jpg"));
    EXPECT_THAT(files.sleeps, ElementsAre(1000));
    EXPECT_EQ(error, test::FakeCannotOpenMessage);
}

// An empty title is set to the file name in the open presentation only; with no Save the source
// bytes stay as written.
TEST_F(ConversionDriverTest, EmptyTitleBecomesTheFileNameInTheOpenPresentationOnly) {
    std::string source = doc("deck.ppt", "slides=1\ntitle=\n");
    ASSERT_TRUE(convert(source, out + "deck.jpg")) << error;
    EXPECT_EQ(program->countCalls("DocumentProperty.Value=deck.ppt"), 1);
    EXPECT_THAT(saveStageCalls(), Not(Contains("Presentation.Save")));
    EXPECT_EQ(readFile(source), "slides=1\ntitle=\n");
}

// runpluginsave opens the source writable: the title is read twice, the module imported,
// BeforeConversion run and the module removed, then Save precedes SaveAs and AfterConversion runs
// the same way before Close; the module's comment line scripts the title change the save writes.
TEST_F(ConversionDriverTest, RunPluginSaveOpensWritableAndSavesAfterTheFirstMacro) {
    test::writeFile(pluginDir + "plugin.bas", "Sub BeforeConversion()\nSub AfterConversion()\n' title BeforeConversion: Changed\n");
    std::string source = doc("deck.ppt", "slides=1\ntitle=\n");
    ASSERT_TRUE(convert(source, out + "deck.jpg", "17", "\r\nrunpluginsave\r\ntextdelimit=-1\r\n\r\n")) << error;
    std::string module = pluginDir + "plugin.bas";
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + source + ", ReadOnly=False,"), 1);
    EXPECT_THAT(saveStageCalls(),
                ElementsAre("Presentation.BuiltInDocumentProperties(title)", "Presentation.BuiltInDocumentProperties(title)",
                            "Presentation.VBProject", "VBComponents.Import(FileName=" + module + ")",
                            "Application.Run(MacroName=BeforeConversion)", "VBComponents.remove(VBComponent=<object>)",
                            "Presentation.Save", "Presentation.SaveAs(FileName=" + files.workFolders.back() + "export/deck.jpg, FileFormat=19)",
                            "Presentation.VBProject", "VBComponents.Import(FileName=" + module + ")",
                            "Application.Run(MacroName=AfterConversion)", "VBComponents.remove(VBComponent=<object>)",
                            "Presentation.Close"));
    EXPECT_THAT(readFile(source), HasSubstr("title=Changed"));
    EXPECT_EQ(readFile(source + "~"), "slides=1\ntitle=\n") << "the original bytes stay beside the source";

    // The next save replaces that copy with the file as it was before it.
    ASSERT_TRUE(convert(source, out + "deck.jpg", "17", "\r\nrunpluginsave\r\ntextdelimit=-1\r\n\r\n")) << error;
    // The second save first moves the state already holding title=Changed into deck.ppt~, and no
    // other files appear in the temp root.
    EXPECT_THAT(readFile(source + "~"), HasSubstr("title=Changed"));
    EXPECT_THAT(entriesOf(dir.path()), ElementsAre("deck.ppt", "deck.ppt~", "out", "state"));
}

// A directory at deck.ppt~ blocks the backup, so the driver fails before Save or SaveAs, closes
// the presentation, leaves the source unchanged and leaves no temporary file.
TEST_F(ConversionDriverTest, RunPluginSaveThatCannotKeepTheOriginalDoesNotSave) {
    test::writeFile(pluginDir + "plugin.bas", "Sub BeforeConversion()\nSub AfterConversion()\n' title BeforeConversion: Changed\n");
    std::string source = doc("deck.ppt", "slides=1\ntitle=\n");
    fs::create_directories(source + "~/in-the-way");
    EXPECT_FALSE(convert(source, out + "deck.jpg", "17", "\r\nrunpluginsave\r\ntextdelimit=-1\r\n\r\n"));
    EXPECT_THAT(error, HasSubstr("Can not keep a copy of " + source));
    EXPECT_EQ(program->countCalls("Presentation.Save"), 0);
    EXPECT_EQ(program->countCalls("Presentation.SaveAs"), 0);
    EXPECT_EQ(program->openPresentations(), 0);
    EXPECT_EQ(readFile(source), "slides=1\ntitle=\n");
    EXPECT_THAT(entriesOf(dir.path()), ElementsAre("deck.ppt", "deck.ppt~", "out", "state")) << "no temporary file stays";
}

// runplugin without save runs both macros but opens read-only and never calls Presentation.Save.
TEST_F(ConversionDriverTest, RunPluginAloneKeepsTheSourceReadOnly) {
    test::writeFile(pluginDir + "plugin.bas", "Sub BeforeConversion()\nSub AfterConversion()\n");
    std::string source = doc("deck.ppt");
    ASSERT_TRUE(convert(source, out + "deck.jpg", "17", "\r\nrunplugin\r\ntextdelimit=-1\r\n\r\n")) << error;
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + source + ", ReadOnly=True,"), 1);
    EXPECT_THAT(saveStageCalls(), Not(Contains("Presentation.Save")));
    EXPECT_EQ(program->countCalls("Application.Run"), 2);
}

// A destination equal to the source but for letter case counts as the same file: it is opened
// writable and not deleted beforehand.
TEST_F(ConversionDriverTest, SourceEqualToDestinationOpensWritable) {
    std::string source = doc("deck.ppt");
    ASSERT_TRUE(convert(source, dir.path() + "DECK.PPT", "19")) << error;
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + source + ", ReadOnly=False,"), 1);
    EXPECT_TRUE(fs::exists(source)) << "the source is not deleted as a stale destination";
}

// Each failing plugin case ends with one Close, nothing open, no image output, no pictures and no
// log; only an error in AfterConversion comes after SaveAs.
TEST_F(ConversionDriverTest, PluginFailures) {
    struct Case {
        const char* name;
        const char* module;  // nullptr: no plugin.bas at all
        std::string expected;
        bool exported;
    };
    const std::vector<Case> cases = {
        {"missing", nullptr, pluginDir + "plugin.bas is not existed", false},
        {"before raises", "Sub BeforeConversion()\n' raise BeforeConversion: Before broke\n", "Before broke", false},
        {"before undefined", "Sub AfterConversion()\n", test::FakeMacroMissingMessage, false},
        {"after raises", "Sub BeforeConversion()\nSub AfterConversion()\n' raise AfterConversion: After broke\n",
         "After broke", true},
    };
    std::string source = doc("deck.ppt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a module and without the previous round's export folder, so
        // the absence checks see only this round.
        fs::remove(pluginDir + "plugin.bas");
        fs::remove_all(out + "deck");
        if (c.module) test::writeFile(pluginDir + "plugin.bas", c.module);
        program->clearCalls();
        images.destinations.clear();
        EXPECT_FALSE(convert(source, out + "deck.jpg", "17", "\r\nrunplugin\r\ntextdelimit=-1\r\n\r\n"));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(program->countCalls("Presentation.SaveAs"), c.exported ? 1 : 0);
        EXPECT_EQ(program->countCalls("Presentation.Close"), 1);
        EXPECT_EQ(program->openPresentations(), 0);
        EXPECT_TRUE(images.destinations.empty());
        EXPECT_FALSE(fs::exists(out + "deck/Slide1.BMP")) << "a failed conversion leaves no pictures";
        EXPECT_FALSE(fs::exists(out + "deck/deck.log"));
    }
}

// A refused open keeps a program that still answers: no Quit, no restart for the next run and the
// watchdog still armed then disarmed; with no export folder the failure line is not written and
// the folder is not made for it.
TEST_F(ConversionDriverTest, FailedOpenKeepsAProgramThatStillAnswersAndWritesNoLineWithoutExportFolder) {
    std::string source = doc("deck.ppt", "open-error=The file is damaged.\n");
    EXPECT_FALSE(convert(source, out + "deck.jpg"));
    EXPECT_EQ(error, "The file is damaged.");
    EXPECT_EQ(pump.processed, 2) << "at the start and after the failed open";
    EXPECT_FALSE(fs::exists(out + "deck"));
    EXPECT_EQ(program->countCalls("Application.Quit"), 0);
    EXPECT_TRUE(program->running());
    EXPECT_THAT(watchdogs.events, ElementsAre(::testing::StartsWith("Arm("), "Disarm"));
    ASSERT_TRUE(convert(doc("good.ppt"), out + "good.jpg")) << error;
    EXPECT_EQ(program->automationStarts(), 1) << "a refused document costs no restart";

    // With an export folder from an earlier run, the failure line replaces the old one.
    fs::create_directories(out + "deck");
    EXPECT_FALSE(convert(source, out + "deck.jpg"));
    // The failure line puts the reason after "Error Reason is".
    EXPECT_EQ(readFile(out + "deck/deck.log"), "12:34:56        can not convert " + source + " to " + out +
                                                   "deck.jpg, Error Reason is The file is damaged.");
}

// If the program dies during the open the driver drops its host, host() is then empty, and the
// next conversion starts a second program.
TEST_F(ConversionDriverTest, FailedOpenOnADeadProgramLetsItGoAndTheNextConversionStartsAnother) {
    program->setOnCall([&](const std::string& call) {
        if (call.rfind("Presentations.Open", 0) == 0) program->closeByUser();
    });
    EXPECT_FALSE(convert(doc("deck.ppt"), out + "deck.jpg"));
    // Cleared so the next open does not close the program again.
    program->setOnCall(nullptr);
    EXPECT_FALSE(driver().host().host()) << "the dead program was let go";
    ASSERT_TRUE(convert(doc("deck.ppt"), out + "deck.jpg")) << error;
    EXPECT_EQ(program->automationStarts(), 2);
}

// A refused open on a program the user started keeps it; the next conversion reuses it without
// another attach.
TEST_F(ConversionDriverTest, FailedOpenOnTheUsersProgramKeepsUsingIt) {
    program->startByUser();
    EXPECT_FALSE(convert(doc("bad.ppt", "open-error=Damaged.\n"), out + "bad.jpg"));
    EXPECT_TRUE(program->running());
    EXPECT_EQ(program->countCalls("Application.Quit"), 0);
    ASSERT_TRUE(convert(doc("deck.ppt"), out + "deck.jpg")) << error;
    EXPECT_EQ(program->countCalls("Server."), 1) << "attached once, then reused";
}

// A missing source is not checked up front; it fails at the open with the program's cannot-open
// message.
TEST_F(ConversionDriverTest, MissingSourceFailsAtTheOpen) {
    EXPECT_FALSE(convert(dir.path() + "gone.ppt", out + "gone.jpg"));
    EXPECT_EQ(error, test::FakeCannotOpenMessage);
}

// A failed SaveAs closes the presentation and writes no log even though the export folder exists,
// and no pictures are converted.
TEST_F(ConversionDriverTest, SaveAsFailureClosesAndWritesNoLine) {
    fs::create_directories(out + "deck");
    std::string source = doc("deck.ppt", "saveas-error=Presentation.SaveAs : disk full\n");
    EXPECT_FALSE(convert(source, out + "deck.jpg"));
    EXPECT_EQ(error, "Presentation.SaveAs : disk full");
    EXPECT_EQ(program->openPresentations(), 0);
    EXPECT_FALSE(fs::exists(out + "deck/deck.log"));
    EXPECT_TRUE(images.destinations.empty());
}

// Failures after SaveAs, in Close or in picture conversion, do write the failure line into the
// export folder the run made.
TEST_F(ConversionDriverTest, LaterSaveStageFailuresWriteTheFailureLine) {
    struct Case {
        const char* name;
        std::string document;
        std::string pictureFailure;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"close fails", "close-error=Presentation.Close : busy\n", "", "Presentation.Close : busy"},
        {"pictures fail", "slides=1\n", "Can not write picture", "Can not write picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = doc("deck.ppt", c.document);
        images.failure = c.pictureFailure;
        EXPECT_FALSE(convert(source, out + "deck.jpg"));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(readFile(out + "deck/deck.log"),
                  "12:34:56        can not convert " + source + " to " + out + "deck.jpg, Error Reason is " + c.expected);
    }
}

// A failed write of the result line shows a box captioned Pictavo with the strerror text, while
// the conversion still returns true.
TEST_F(ConversionDriverTest, ResultLineThatCannotBeWrittenIsShownAndTheConversionStands) {
    // A file-size limit of a few bytes, set once the pictures exist, makes the line's write fail.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so exceeding the limit makes the write fail with EFBIG instead of ending
    // the test process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // The limit drops only on pump passes after Slide1.BMP exists, so pictures are written under
    // the full limit and the later result line is not.
    pump.onProcess = [&] {
        if (!fs::exists(out + "deck/Slide1.BMP")) return;
        rlimit small = saved;
        small.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &small);
    };
    bool ok = convert(doc("deck.ppt"), out + "deck.jpg");
    // Restored before any assertion so a failing check cannot leave the limit or signal setting in
    // place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(ok) << error;
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].caption, "Pictavo");
    EXPECT_EQ(prompt.boxes[0].text, std::strerror(EFBIG));
}

// A symbolic link planted at deck.log is not written through: the linked file keeps its content
// and no error box appears.
TEST_F(ConversionDriverTest, ResultFileIsNotWrittenThroughAPlantedLink) {
    std::string victim = dir.file("victim.txt", "precious");
    fs::create_directories(out + "deck");
    fs::create_symlink(victim, out + "deck/deck.log");
    ASSERT_TRUE(convert(doc("deck.ppt"), out + "deck.jpg")) << error;
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_TRUE(prompt.boxes.empty());
}

// A user file at the destination path, a user bitmap and a non-picture .bmp in the export folder
// all survive; only the record, two jpg slides and deck.log are added, made by this driver's own
// image output.
TEST_F(ConversionDriverTest, TheUsersFilesAtTheDestinationAndInTheExportFolderSurvive) {
    // Nothing here ever writes talks/deck.jpg itself, and holiday.bmp is no slide of this export.
    const std::string talks = dir.folder("talks");
    const std::string own = dir.file("talks/deck.jpg", "the user's picture");
    dir.folder("talks/deck");
    test::writeBmp24(talks + "deck/holiday.bmp", 40, 30, 7);
    const std::string holidayBytes = readFile(talks + "deck/holiday.bmp");
    dir.file("talks/deck/broken.bmp", "not a picture");
    DriverParts parts;
    parts.files = &files;
    parts.watchdogs = &watchdogs;
    ConversionDriver own_images(registry, pump, prompt, parts);
    own_images.SetImageSettings({-100, -100, 90, true, true, true});

    ASSERT_TRUE(own_images.ConvertDocument(doc("talks/deck.pptx", "slides=2\n"), own, "17", DefaultOptions, error)) << error;
    EXPECT_EQ(readFile(own), "the user's picture");
    EXPECT_EQ(readFile(talks + "deck/holiday.bmp"), holidayBytes);
    EXPECT_THAT(entriesOf(talks + "deck"),
                ElementsAre(PictureRecordName, "Slide1.jpg", "Slide2.jpg", "broken.bmp", "deck.log", "holiday.bmp"));
}

// Settings that make a picture too wide fail the run; the error quotes 30000000 x 22500000 pixels,
// and the folder keeps only the user's bitmap and the failure line.
TEST_F(ConversionDriverTest, AFailedPictureConversionRemovesThePicturesOfThisExportOnly) {
    const std::string talks = dir.folder("talks");
    dir.folder("talks/deck");
    test::writeBmp24(talks + "deck/holiday.bmp", 40, 30, 7);
    DriverParts parts;
    parts.files = &files;
    parts.watchdogs = &watchdogs;
    ConversionDriver own_images(registry, pump, prompt, parts);
    own_images.SetImageSettings({30000000, -100, 90, false, true, true});  // too wide to write

    EXPECT_FALSE(own_images.ConvertDocument(doc("talks/deck.pptx", "slides=3\n"), talks + "deck.jpg", "17",
                                            DefaultOptions, error));
    EXPECT_THAT(error, HasSubstr("at 30000000 x 22500000 pixels"));
    EXPECT_THAT(entriesOf(talks + "deck"), ElementsAre("deck.log", "holiday.bmp"));
    EXPECT_THAT(readFile(talks + "deck/deck.log"), HasSubstr("can not convert"));
}

// At Close the export folder is still empty because the office writes into the work folder; the
// record, pictures and log appear only afterwards, and the work folder is removed.
TEST_F(ConversionDriverTest, TheOfficeExportsIntoTheWorkFolderAndOnlyFinishedPicturesReachTheExportFolder) {
    // A run killed after the export, while the pictures are converted, leaves what the export
    // folder holds at that moment.
    std::vector<std::string> exportFolderAfterSaveAs;
    program->setOnCall([&](const std::string& call) {
        if (call == "Presentation.Close") exportFolderAfterSaveAs = entriesOf(out + "deck");
    });
    DriverParts parts;
    parts.files = &files;
    parts.watchdogs = &watchdogs;
    ConversionDriver own_images(registry, pump, prompt, parts);
    own_images.SetImageSettings({-100, -100, 90, true, true, true});

    ASSERT_TRUE(own_images.ConvertDocument(doc("deck.pptx", "slides=2\n"), out + "deck.jpg", "17", DefaultOptions, error))
        << error;
    EXPECT_THAT(exportFolderAfterSaveAs, ::testing::IsEmpty());
    EXPECT_THAT(entriesOf(out + "deck"), ElementsAre(PictureRecordName, "Slide1.jpg", "Slide2.jpg", "deck.log"));
    ASSERT_EQ(files.workFolders.size(), 1u);
    EXPECT_FALSE(fs::exists(files.workFolders[0])) << "the work folder goes with the conversion";
}

// Runs only when /dev/shm is writable and on another device than out; with workParent there the
// 40x30 pictures are copied across file systems into out/deck.
TEST_F(ConversionDriverTest, PicturesMadeOnAnotherFileSystemAreCopiedIn) {
    struct stat shm {}, here {};
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 || ::stat(out.c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev)
        GTEST_SKIP() << "needs a writable /dev/shm on a file system of its own";
    files.workParent = "/dev/shm/";
    ASSERT_TRUE(convert(doc("deck.ppt", "slides=2\nsize=40x30\n"), out + "deck.bmp", "19")) << error;
    EXPECT_THAT(entriesOf(out + "deck"), ElementsAre(PictureRecordName, "Slide1.BMP", "Slide2.BMP", "deck.log"));
    int w = 0, h = 0;
    EXPECT_TRUE(test::readBmpSize(out + "deck/Slide2.BMP", w, h) && w == 40 && h == 30);
    EXPECT_FALSE(fs::exists(files.workFolders.at(0)));
}

// A first run records four slides; the user then adds Slide9.BMP, notes.txt and record lines
// naming notes.txt and ../deck.ppt.
TEST_F(ConversionDriverTest, ADeckConvertedAgainWithFewerSlidesLosesOnlyThePicturesAnEarlierConversionWrote) {
    ASSERT_TRUE(convert(doc("deck.ppt", "slides=4\n"), out + "deck.jpg")) << error;
    // The user's own files, one of them named like a slide, and a record naming one of them.
    dir.file("out/deck/Slide9.BMP", "the user's");
    dir.file("out/deck/notes.txt", "the user's");
    test::writeFile(out + "deck/" + PictureRecordName, readFile(out + "deck/" + PictureRecordName) + "notes.txt\n../deck.ppt\n");

    // A failed conversion removes nothing of the earlier one.
    images.failure = "Can not write picture";
    // A failed run keeps all four earlier slides.
    EXPECT_FALSE(convert(doc("deck.ppt", "slides=2\n"), out + "deck.jpg"));
    EXPECT_THAT(entriesOf(out + "deck"), ElementsAre(PictureRecordName, "Slide1.BMP", "Slide2.BMP", "Slide3.BMP",
                                                     "Slide4.BMP", "Slide9.BMP", "deck.log", "notes.txt"));

    images.failure.clear();
    // A one-slide run removes Slide2 to Slide4 from the earlier record but not Slide9.BMP,
    // notes.txt or ../deck.ppt, and rewrites the record to list only Slide1.BMP.
    ASSERT_TRUE(convert(doc("deck.ppt", "slides=1\n"), out + "deck.jpg")) << error;
    EXPECT_THAT(entriesOf(out + "deck"),
                ElementsAre(PictureRecordName, "Slide1.BMP", "Slide9.BMP", "deck.log", "notes.txt"));
    EXPECT_EQ(readFile(out + "deck/" + PictureRecordName), "Slide1.BMP\n");
    EXPECT_TRUE(fs::exists(dir.path() + "deck.ppt"));

    // Another export folder's record is its own.
    ASSERT_TRUE(convert(doc("deck.ppt", "slides=3\n"), out + "other.jpg")) << error;
    EXPECT_TRUE(fs::exists(out + "other/Slide3.BMP"));
    EXPECT_TRUE(fs::exists(out + "deck/Slide1.BMP"));
}

// A non-numeric textdelimit or code throws before any open, yet each run's work folder holding the
// bracket copy is removed: two runs, two folders, none left.
TEST_F(ConversionDriverTest, NonNumbersInTheRequestRaiseAndTheBracketCopyIsRemoved) {
    std::string source = doc("deck[2].ppt");
    EXPECT_THROW(convert(source, out + "deck.jpg", "17", "\r\ntextdelimit=tab\r\n\r\n"), std::exception);
    EXPECT_THROW(convert(source, out + "deck.jpg", "JPG"), std::exception);
    ASSERT_EQ(files.workFolders.size(), 2u);
    for (const auto& folder : files.workFolders) EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(program->countCalls("Presentations.Open"), 0);
}

// The program closes at the second conversion's version read, after the host looked alive, so the
// following call raises AutomationError instead of returning false.
TEST_F(ConversionDriverTest, HostVanishingRightAfterTheCheckRaises) {
    std::string source = doc("deck.ppt");
    ASSERT_TRUE(convert(source, out + "a.jpg"));
    int versionReads = 0;
    program->setOnCall([&](const std::string& call) {
        if (call == "Application.Version" && ++versionReads == 2) program->closeByUser();
    });
    EXPECT_THROW(convert(source, out + "b.jpg"), automation::AutomationError);
}

// From major version 12 a .dbf is first turned into report.htm in the converter's folder, which is
// opened, logged and then removed; version 11 opens the source directly.
TEST_F(ConversionDriverTest, TextSourcesGoThroughTheConverterFromVersion12) {
    // A reference, so it shows texts.converted after each clear.
    const std::vector<std::string>& converted = texts.converted;
    std::string temp = texts.folder = dir.folder("temp");
    std::string source = doc("report.dbf", "slides=1\n");

    program->setVersion("12.0");
    ASSERT_TRUE(convert(source, out + "report.jpg")) << error;
    EXPECT_THAT(converted, ElementsAre(source + " -> " + temp + "report.htm"));
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + temp + "report.htm,"), 1);
    EXPECT_FALSE(fs::exists(temp + "report.htm"));
    EXPECT_THAT(readFile(out + "report/report.log"), HasSubstr("convert " + temp + "report.htm to"));

    texts.converted.clear();
    program->clearCalls();
    program->setVersion("11.0");
    ASSERT_TRUE(convert(source, out + "report.jpg")) << error;
    EXPECT_TRUE(converted.empty());
    EXPECT_EQ(program->countCalls("Presentations.Open(FileName=" + source + ","), 1);

    // A version text without digits counts as -1: no conversion.
    program->setVersion("unknown");
    ASSERT_TRUE(convert(doc("sheet.WK1", "slides=1\n"), out + "sheet.jpg")) << error;
    EXPECT_TRUE(converted.empty());
}

// A converter error becomes the conversion error and no open is attempted.
TEST_F(ConversionDriverTest, TextConverterFailureEndsBeforeTheOpen) {
    program->setVersion("14.0");
    texts.error = "call word conversion dll error";
    EXPECT_FALSE(convert(doc("data.wk3"), out + "data.jpg"));
    EXPECT_EQ(error, "call word conversion dll error");
    EXPECT_EQ(program->countCalls("Presentations.Open"), 0);
}

// Only dbf and wk1 to wk4 as the last extension, in any letter case, go through the converter;
// wk5, xls, dbf before ppt and dbfx do not.
TEST_F(ConversionDriverTest, OnlyDbaseAndLotusExtensionsGoThroughTheConverter) {
    texts.folder = dir.folder("temp");
    program->setVersion("12.0");
    const std::pair<const char*, bool> cases[] = {
        {"a.dbf", true},  {"b.WK1", true},  {"c.wk2", true},  {"d.Wk3", true},      {"e.wk4", true},
        {"f.wk5", false}, {"g.xls", false}, {"h.ppt", false}, {"i.dbf.ppt", false}, {"j.dbfx", false},
    };
    for (const auto& [name, viaConverter] : cases) {
        SCOPED_TRACE(name);
        texts.converted.clear();
        std::string source = doc(name, "slides=1\n");
        ASSERT_TRUE(convert(source, out + "x.jpg")) << error;
        EXPECT_EQ(texts.converted.size(), viaConverter ? 1u : 0u);
    }
}

// SendKeyWatchdogFactory over a window table and a process table holding soffice.bin as pid 4242
// presses Cancel on the dialog the program raises during the open, and the driver's image output
// leaves jpg slides and no bitmaps.
TEST_F(ConversionDriverTest, WithItsOwnPartsTheDriverAnswersADialogAndWritesJpgPictures) {
    // The real watchdog over an in-memory window system, and the real image output.
    constexpr int OfficePid = 4242;
    test::FakeWindowSystem windows;
    test::FakeProcessTable processes{{{OfficePid, "soffice.bin"}}};
    const auto officeWindow = windows.addTopLevel("deck.ppt - Impress", "SALFRAME", engine::NoWindow, OfficePid);
    std::string pressed;
    program->setDialogHandler([&](const std::string&) {
        pressed = windows.showDialog(officeWindow, {"Repair", "Cancel"}, std::chrono::seconds(30));
        // The handler reports the dialog answered only when a button was pressed within 30
        // seconds.
        return !pressed.empty();
    });
    SendKeyWatchdogFactory realWatchdogs(windows, processes);
    DriverParts parts;
    parts.files = &files;
    parts.watchdogs = &realWatchdogs;
    ConversionDriver own(registry, pump, prompt, parts);
    own.SetImageSettings({-50, -100, 80, true, true, true});

    std::string source = doc("deck.ppt", "slides=2\nsize=96x72\ndialog=This file needs repair\n");
    ASSERT_TRUE(own.ConvertDocument(source, out + "deck.jpg", "17", DefaultOptions, error)) << error;
    EXPECT_EQ(pressed, "Cancel");
    for (const char* name : {"Slide1", "Slide2"}) {
        EXPECT_TRUE(fs::exists(out + "deck/" + name + ".jpg")) << name;
        EXPECT_FALSE(fs::exists(out + "deck/" + name + ".BMP")) << name;
    }
    EXPECT_THAT(readFile(out + "deck/deck.log"), HasSubstr("successfully convert"));
}

// MajorVersion reads the first run of digits anywhere in the text: 12 from 12.0, 7 after a leading
// word; no digits gives -1, and a run too large for int is capped at 2147483647.
TEST(ConversionDriverHelpers, MajorVersionIsTheFirstRunOfDigits) {
    EXPECT_EQ(MajorVersion("12.0"), 12);
    EXPECT_EQ(MajorVersion("LibreOffice 7.4.7.2"), 7);
    EXPECT_EQ(MajorVersion("v"), -1);
    EXPECT_EQ(MajorVersion(""), -1);
    EXPECT_EQ(MajorVersion("99999999999999999999"), 2147483647);
}

// The destination's last extension is dropped and the stem names both folder and log:
// /out/a.b/deck.v2.gif gives /out/a.b/deck.v2/deck.v2.log, leaving dots in folders alone.
TEST(ConversionDriverHelpers, ResultFileLiesInTheExportFolder) {
    EXPECT_EQ(ResultFilePath("/out/deck.jpg"), "/out/deck/deck.log");
    EXPECT_EQ(ResultFilePath("/out/a.b/deck.v2.gif"), "/out/a.b/deck.v2/deck.v2.log");
}

}  // namespace
}  // namespace pictavo::engine
