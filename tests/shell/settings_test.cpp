/*
 * Tests Settings, which loads job options from an INI store and writes changes back, and IniFile,
 * which reads raw values. Covered are the default keys written on first run, value parsing with
 * clamps and fallbacks, immediate in-place writes of user changes, the autostart desktop entry,
 * stores that cannot be written or read, and stores reached through a symlink. Each Settings
 * object works on the options of the JobsFixture environment it is given, and the tests inspect
 * those options after LoadSettings.
 */
#include "shell/ini_file.h"
#include "shell/settings.h"

#include "support/jobs_fixture.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::shell {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// The callback in the last constructor argument records each time the watches are started.
struct SettingsTest : test::JobsFixture {
    std::string iniPath = state.path() + "set.ini";
    std::string entryPath = state.path() + "autostart/pictavo.desktop";
    std::vector<std::string> watchStarts;
    Settings settings{iniPath, env, Autostart(entryPath, "/opt/pictavo/bin/pictavo"),
                      {{}, [this] { watchStarts.push_back("all"); }}};
};

// With no store yet, loading writes fourteen keys in fixed order with CRLF endings and creates no
// autostart entry. It starts the watches once, because Auto Start Watch When Run defaults to 1.
TEST_F(SettingsTest, FirstRunWritesTheFourteenKeysInOrder) {
    settings.LoadSettings();
    EXPECT_EQ(readFile(iniPath),
              "[Veltrana\\Pictavo]\r\n"
              "Auto Run At Startup=0\r\n"
              "Auto Start Watch When Run=1\r\n"
              "Minimized TrayIcon=0\r\n"
              "Auto Check Update Information=0\r\n"
              "Delete Source File After Conversion=0\r\n"
              "Create Log File=1\r\n"
              "Manual Destination File Format=17\r\n"
              "Text File Delimited Format=-1\r\n"
              "Jpeg Width=100\r\n"
              "Jpeg Height=100\r\n"
              "Jpeg Width Is Precent=1\r\n"
              "Jpeg Height Is Precent=1\r\n"
              "Jpeg Keep Aspect Ratio=1\r\n"
              "Jpeg Compression Quality=100\r\n");
    EXPECT_FALSE(fs::exists(entryPath));
    EXPECT_EQ(watchStarts.size(), 1u);
}

TEST_F(SettingsTest, CatchUpAtWatchStartIsItsOwnKeyReadBeforeTheWatchesStart) {
    bool seenAtStart = false;
    // The callback reads the flag when the watches start, so seenAtStart is true only if the key
    // was applied before that call.
    Settings withKey{iniPath, env, Autostart(entryPath, "/opt/pictavo/bin/pictavo"),
                     {{}, [&] { seenAtStart = options.flags.convertExistingFilesOnWatchStart; }}};
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nCreate Log File=1\r\nConvert Existing Files When Watch Starts=1\r\n");
    withKey.LoadSettings();
    EXPECT_TRUE(seenAtStart);
    withKey.setConvertExistingFilesOnWatchStart(false);
    EXPECT_FALSE(options.flags.convertExistingFilesOnWatchStart);
    EXPECT_NE(readFile(iniPath).find("Convert Existing Files When Watch Starts=0\r\n"), std::string::npos);
}

TEST_F(SettingsTest, OfficeRestartCountIsItsOwnKeyAndANegativeOneKeepsTheDefault) {
    struct Case {
        const char* stored;
        int documents;
    };
    // "0x20" is read as hex 32, and 0 is kept. A negative value, a non-number or an absent key all
    // leave the default of 200.
    const Case cases[] = {{"50", 50}, {"0", 0}, {"0x20", 32}, {"-3", 200}, {"many", 200}, {nullptr, 200}};
    for (const Case& c : cases) {
        jobs::OptionState fresh;
        // A fresh OptionState and environment per case keep one load's values from leaking into
        // the next.
        jobs::JobEnvironment freshEnv{fresh, formats, log, engine, pump, prompt, clock, {}, {}, {}, nullptr, {}};
        std::string ini = "[Veltrana\\Pictavo]\r\nCreate Log File=1\r\n";
        if (c.stored) ini += std::string("Restart Office After Documents=") + c.stored + "\r\n";
        state.file("set.ini", ini);
        Settings loaded{iniPath, freshEnv, Autostart(entryPath, "/opt/pictavo/bin/pictavo")};
        loaded.LoadSettings();
        EXPECT_EQ(fresh.restartOfficeAfterDocuments, c.documents) << (c.stored ? c.stored : "absent");
    }
}

TEST_F(SettingsTest, ParallelConversionsIsItsOwnKeyAndACountOutsideOneToFourMeansOnePerCore) {
    struct Case {
        const char* stored;
        int expected;
    };
    // The shared settings are reloaded each round after resetting to 3. Values 1 to 4 and 0 are
    // kept, 5 and -1 become 0, and the non-number "x" leaves the previous 3.
    for (const Case& c : {Case{"2", 2}, Case{"4", 4}, Case{"0", 0}, Case{"5", 0}, Case{"-1", 0}, Case{"x", 3}}) {
        options.parallelConversions = 3;
        state.file("set.ini", std::string("[Veltrana\\Pictavo]\r\nParallel Conversions=") + c.stored + "\r\n");
        settings.LoadSettings();
        EXPECT_EQ(options.parallelConversions, c.expected) << c.stored;
    }
    settings.setParallelConversions(3);
    EXPECT_EQ(options.parallelConversions, 3);
    EXPECT_NE(readFile(iniPath).find("Parallel Conversions=3\r\n"), std::string::npos);
    // The setter applies the same range rule as loading: 9 becomes 0.
    settings.setParallelConversions(9);
    EXPECT_EQ(options.parallelConversions, 0);
}

TEST_F(SettingsTest, StoredValuesAreRestored) {
    // Section and key names match regardless of case. Stored format 19 maps to index 1, so the
    // stored number is not the index (index 2 is written as 16 below).
    state.file("set.ini",
               "[veltrana\\pictavo]\r\nmanual destination file format=19\r\nJpeg Width Is Precent=0\r\n"
               "Jpeg Compression Quality=150\r\nJpeg Width= 0x20 \r\nText File Delimited Format=4\r\n"
               "Delete Source File After Conversion=7\r\nAuto Start Watch When Run=0\r\nJpeg Height=12abc\r\n");
    // Quality 150 is clamped to 100, " 0x20 " is trimmed and read as 32, and "12abc" is rejected,
    // keeping 100. The delete flag 7 reads as true, and watch start 0 means the callback never
    // runs.
    settings.LoadSettings();
    EXPECT_EQ(options.formatIndex, 1);
    EXPECT_FALSE(options.image.widthPercent);
    EXPECT_EQ(options.image.compressionQuality, 100);
    EXPECT_EQ(options.image.width, 32);
    EXPECT_EQ(options.image.height, 100);
    EXPECT_EQ(options.job.textDelimiter, 4);
    EXPECT_TRUE(options.flags.deleteSourceAfterConversion);
    EXPECT_TRUE(watchStarts.empty());
    EXPECT_TRUE(log.ErrorList().empty());
    std::string text = readFile(iniPath);
    // The clamped quality stays as stored until the field changes; the flags are written back.
    EXPECT_NE(text.find("Jpeg Compression Quality=150\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Delete Source File After Conversion=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Jpeg Width=32\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Jpeg Width Is Precent=0\r\n"), std::string::npos) << text;
    // Keys missing from an existing store are not added, unlike on first run.
    EXPECT_EQ(text.find("Jpeg Height Is Precent"), std::string::npos) << text;
}

TEST_F(SettingsTest, UnknownStoredFormatIsLoggedAndTheFirstStaysSelected) {
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nManual Destination File Format=99\r\n");
    settings.LoadSettings();
    EXPECT_EQ(options.formatIndex, 0);
    // An unknown format code is logged with this exact text, and the first format stays selected.
    EXPECT_EQ(log.ErrorList(), std::vector<std::string>{"Error, File Format 99 do not exist!"});
}

TEST_F(SettingsTest, LanguageOnlySectionGetsTheSixFlagsAndNothingElse) {
    state.file("set.ini", "[Other]\r\nx=1\r\n[Veltrana\\Pictavo]\r\nLanguage=de\r\n");
    settings.LoadSettings();
    EXPECT_EQ(options.language, "de");
    // Other sections and the existing Language line are kept. Only the six flag keys are appended
    // after them; format and JPEG keys are not written.
    EXPECT_EQ(readFile(iniPath),
              "[Other]\r\nx=1\r\n[Veltrana\\Pictavo]\r\nLanguage=de\r\nAuto Run At Startup=0\r\n"
              "Auto Start Watch When Run=1\r\nMinimized TrayIcon=0\r\nAuto Check Update Information=0\r\n"
              "Delete Source File After Conversion=0\r\nCreate Log File=1\r\n");
}

TEST_F(SettingsTest, AutoRunMaintainsTheAutostartEntry) {
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nAuto Run At Startup=1\r\n");
    settings.LoadSettings();
    std::string entry = readFile(entryPath);
    // With auto run on, loading creates the desktop entry with an Exec line for the program path.
    // Turning it off deletes the entry and stores 0.
    EXPECT_NE(entry.find("\nExec=/opt/pictavo/bin/pictavo\n"), std::string::npos) << entry;
    settings.applyFlag(Flag::AutoRunAtStartup, false);
    EXPECT_FALSE(fs::exists(entryPath));
    EXPECT_NE(readFile(iniPath).find("Auto Run At Startup=0\r\n"), std::string::npos);
    EXPECT_EQ(Autostart::execValue("/opt/my apps/pictavo"), "\"/opt/my apps/pictavo\"");
    // Paths are quoted, and inside the quotes '$' and backslash get a backslash in front.
    EXPECT_EQ(Autostart::execValue("/a/$x\\y"), "\"/a/\\$x\\\\y\"");
}

TEST_F(SettingsTest, UserChangesAreWrittenAtOnceInPlace) {
    settings.LoadSettings();
    settings.applyFlag(Flag::DeleteSourceAfterConversion, true);
    settings.selectFormat(2);
    settings.setCompressionQuality(0);
    std::string text = readFile(iniPath);
    // Format index 2 is written as code 16 in the key's existing place. Quality 0 is raised to 1.
    EXPECT_NE(text.find("Create Log File=1\r\nManual Destination File Format=16\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Delete Source File After Conversion=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Jpeg Compression Quality=1\r\n"), std::string::npos);
    settings.setLanguage("fr");
    // A key not yet in the store, such as Language here, is appended at the end.
    EXPECT_TRUE(readFile(iniPath).ends_with("Jpeg Compression Quality=1\r\nLanguage=fr\r\n"));
}

TEST_F(SettingsTest, UnwritableStoreStopsTheLoadSilentlyAndRefusesUserChanges) {
    // A folder in the file's place refuses every write, also to root.
    std::string blocked = state.folder("blocked/set.ini");
    Settings locked(blocked, env, Autostart(entryPath, "/x"), {{}, [this] { watchStarts.push_back("all"); }});
    locked.LoadSettings();
    // Loading gives up without throwing and never starts the watches.
    EXPECT_TRUE(watchStarts.empty());
    EXPECT_THROW(locked.applyFlag(Flag::CreateLogFile, false), std::runtime_error);
    EXPECT_THAT([&] { locked.selectFormat(1); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unable to write to " + blocked)));
}

TEST_F(SettingsTest, AStoreThatCannotBeReadIsNoFirstRunAndStaysAsItIs) {
    // A link round in a circle cannot be read, also by root, while a rename over it would succeed.
    ASSERT_EQ(symlink("set.ini", iniPath.c_str()), 0);
    // An unreadable store is not taken for a first run: no defaults are written and no watch
    // starts.
    settings.LoadSettings();
    EXPECT_TRUE(watchStarts.empty());
    EXPECT_THAT([&] { settings.applyFlag(Flag::CreateLogFile, false); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unable to write to " + iniPath)));
    struct stat info {};
    ASSERT_EQ(lstat(iniPath.c_str(), &info), 0);
    // The failed write left the link in place rather than replacing it with a regular file.
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(SettingsTest, ALinkedStoreStaysALink) {
    state.file("dotfiles/set.ini", "[Veltrana\\Pictavo]\r\nJpeg Width=50\r\n");
    ASSERT_EQ(symlink("dotfiles/set.ini", iniPath.c_str()), 0);
    settings.LoadSettings();
    EXPECT_EQ(options.image.width, 50);
    // The change is written through the link into its target, and the link itself survives.
    settings.setWidth(60);
    struct stat info {};
    ASSERT_EQ(lstat(iniPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(readFile(state.path() + "dotfiles/set.ini").find("Jpeg Width=60\r\n"), std::string::npos);
}

TEST(IniFileValues, LongStringsAreCutAndNumbersReadAsTheStoreReadsThem) {
    test::TempDir dir;
    std::string path = dir.file("set.ini", "[S]\r\nlong=" + std::string(3000, 'v') + "\r\na=0x1F\r\nb=0X10\r\n"
                                           "c=0x\r\nd=0xZZ\r\ne= -42 \r\n");
    IniFile ini(path);
    // Section and key lookups ignore case, and strings are cut to 2047 characters.
    EXPECT_EQ(ini.readString("s", "LONG", ""), std::string(2047, 'v'));
    const std::pair<const char*, int> numbers[] = {{"a", 31}, {"b", 16}, {"c", -7}, {"d", -7}, {"e", -42}, {"f", -7}};
    // Both "0x" and "0X" prefixes read as hex, and spaces around " -42 " are allowed. A bare "0x",
    // "0xZZ" and the missing key "f" all give the default -7.
    for (const auto& [key, value] : numbers) EXPECT_EQ(ini.readInteger("S", key, -7), value) << key;
}

}  // namespace
}  // namespace pictavo::shell
