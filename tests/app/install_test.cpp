// An install into a temporary staging folder, as a packager does it: every file in its place, a
// desktop entry that desktop-file-validate passes, a user unit that starts the installed program,
// and the installed program at work from a folder outside the build tree.

#include "common/text_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test::readFile;
using test::TempDir;

// The prefix given to the install; files land under the stage with it appended, while the
// generated unit files refer to it without the stage.
constexpr const char* Prefix = "/opt/pictavo";

int run(const std::string& command) { return test::runShell(command); }

// Returns the value after "key=" on the first line that starts with it, or an empty string when no
// line does, so a missing key and an empty value look the same to the checks; groups are not
// tracked, so a key in any group matches.
std::string keyValue(const std::string& file, const std::string& key) {
    for (const std::string& line : splitLines(readFile(file)))
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

/// One staged install for the whole suite: installing is the slow part.
class InstallTest : public ::testing::Test {
protected:
    // Runs cmake --install once, with DESTDIR pointing at a fresh temporary folder; every test of
    // the suite then only reads from that stage.
    static void SetUpTestSuite() {
        stage_ = new TempDir;
        const int code = run("DESTDIR=" + stage_->path() + " cmake --install " PICTAVO_BINARY_DIR " --prefix " +
                             Prefix + " >" + stage_->path() + "install.log 2>&1");
        // The install's log is shown only when it fails.
        ASSERT_EQ(code, 0) << readFile(stage_->path() + "install.log");
        // The installed programs find the office relative to themselves, as on the machine they
        // are installed on: the stage gets the office where the system has it.
        fs::create_directories(stage_->path() + "usr/lib");
        // Points <stage>usr/lib/libreoffice at the system's office, so the program's RUNPATH
        // $ORIGIN/../../../usr/lib/libreoffice/program, resolved from <stage>opt/pictavo/bin,
        // reaches it.
        fs::create_directory_symlink("/usr/lib/libreoffice", stage_->path() + "usr/lib/libreoffice");
    }
    static void TearDownTestSuite() {
        delete stage_;
        // Reset so no dangling pointer to the freed stage remains between suites.
        stage_ = nullptr;
    }
    static std::string installed(const std::string& relative) {
        // Drops the leading "/" of Prefix so that it joins the stage path: "bin/pictavo" becomes
        // <stage>opt/pictavo/bin/pictavo.
        return stage_->path() + std::string(Prefix).substr(1) + "/" + relative;
    }
    static TempDir* stage_;
};
TempDir* InstallTest::stage_ = nullptr;

TEST_F(InstallTest, EveryFileIsInItsPlace) {
    // The fixed files a packager's install must hold; the icon sizes, message catalogs and help
    // pictures are added below, as the build and the help page decide them.
    std::vector<std::string> expected{"bin/pictavo",
                                      "share/pictavo/help.htm",
                                      "share/pictavo/License.txt",
                                      "share/pictavo/plugin.bas",
                                      "lib/pictavo/wordcnv.dll",
                                      "share/applications/pictavo.desktop",
                                      "share/icons/hicolor/scalable/apps/pictavo.svg",
                                      "share/man/man1/pictavo.1.gz",
                                      "share/doc/pictavo/copyright",
                                      "share/doc/pictavo/changelog.gz",
                                      "share/metainfo/org.example.pictavo.metainfo.xml",
                                      "share/bash-completion/completions/pictavo",
                                      "lib/systemd/user/pictavo-watch.service",
                                      "lib/systemd/user/pictavo-office.service"};
    // One PNG icon per size, for example share/icons/hicolor/48x48/apps/pictavo.png.
    for (const char* size : {"16", "22", "24", "32", "48", "64", "128", "256"})
        expected.push_back(std::string("share/icons/hicolor/") + size + "x" + size + "/apps/pictavo.png");
    // The catalogs the build made, whichever they are.
    const fs::path locale = fs::path(PICTAVO_RUNTIME_DIR_AT_BUILD) / "locale";
    // Each regular file of the build's locale folder is expected at the same relative path under
    // share/pictavo/locale; when the build made no locale folder, nothing is added.
    if (fs::is_directory(locale))
        for (const auto& entry : fs::recursive_directory_iterator(locale))
            if (entry.is_regular_file())
                expected.push_back("share/pictavo/locale/" + fs::relative(entry.path(), locale).string());
    // The pictures the help page shows.
    const std::string help = readFile(std::string(PICTAVO_SOURCE_DIR) + "/resources/help.htm");
    // Scans help.htm for each <img src="..."> and expects the file it names beside the installed
    // help page.
    for (std::size_t at = help.find("<img src=\""); at != std::string::npos; at = help.find("<img src=\"", at + 1)) {
        // 10 is the length of <img src=", so from points at the first character of the path, which
        // runs to the next double quote.
        const std::size_t from = at + 10;
        expected.push_back("share/pictavo/" + help.substr(from, help.find('"', from) - from));
    }
    for (const auto& file : expected) EXPECT_TRUE(fs::is_regular_file(installed(file))) << file;
    // Only the owner's execute bit is checked on the program.
    EXPECT_EQ(fs::status(installed("bin/pictavo")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // No absolute search path into the office or its SDK; the one relative to the program leads there.
    const std::string runpath = stage_->path() + "runpath";
    // readelf -d prints the dynamic section of both binaries, and grep keeps their RUNPATH lines;
    // the pipeline's status is grep's, so a run with no RUNPATH at all fails this assertion.
    ASSERT_EQ(run("readelf -d " + installed("bin/pictavo") + " " + installed("lib/pictavo/wordcnv.dll") +
                  " | grep RUNPATH >" + runpath),
              0);
    // A RUNPATH list that begins with an absolute folder shows as "[/"; the expected one begins
    // with $ORIGIN.
    EXPECT_EQ(readFile(runpath).find("[/"), std::string::npos) << readFile(runpath);
    EXPECT_THAT(readFile(runpath), HasSubstr("[$ORIGIN/../../../usr/lib/libreoffice/program]"));

    // The user unit and the manual page carry what the installed program is and says.
    EXPECT_EQ(keyValue(installed("lib/systemd/user/pictavo-watch.service"), "ExecStart"),
              std::string(Prefix) + "/bin/pictavo /min");
    // The office unit must start soffice headless from the office's program folder, stop through
    // the installed program, and restart only after a failure.
    const std::string office = installed("lib/systemd/user/pictavo-office.service");
    EXPECT_THAT(keyValue(office, "ExecStart"), ::testing::StartsWith(PICTAVO_LO_PROGRAM_DIR "/soffice --headless "));
    EXPECT_EQ(keyValue(office, "ExecStop"), std::string(Prefix) + "/bin/pictavo --office-stop");
    EXPECT_EQ(keyValue(office, "Restart"), "on-failure");
    const std::string page = stage_->path() + "pictavo.1";
    // The manual page is installed compressed; it is unpacked into the stage so its text can be
    // searched.
    ASSERT_EQ(run("gzip -dc " + installed("share/man/man1/pictavo.1.gz") + " >" + page), 0);
    EXPECT_THAT(readFile(page), HasSubstr("Usage: pictavo [switches] SOURCE"));
    EXPECT_THAT(readFile(page), HasSubstr("--add FILE..."));
    // Nothing installed is an executable among the architecture-independent files.
    for (const auto& entry : fs::recursive_directory_iterator(installed("share"))) {
        // Only regular files are checked, since folders under share need their execute bit to be
        // entered.
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.status().permissions() & fs::perms::owner_exec, fs::perms::none) << entry.path();
        }
    }
}

TEST_F(InstallTest, TheSoftwareCentreEntryIsValidAndNamesTheDesktopEntryAndItsTypes) {
    // Skipped rather than failed on a machine without appstreamcli.
    if (run("command -v appstreamcli >/dev/null") != 0) GTEST_SKIP() << "no appstreamcli on this machine";
    const std::string metainfo = installed("share/metainfo/org.example.pictavo.metainfo.xml");
    const std::string log = stage_->path() + "appstream.log";
    // --no-net keeps the validation offline, and --pedantic makes it report minor issues as well;
    // its exit code must be 0.
    EXPECT_EQ(run("appstreamcli validate --no-net --pedantic " + metainfo + " >" + log + " 2>&1"), 0) << readFile(log);
    const std::string text = readFile(metainfo);
    EXPECT_THAT(text, HasSubstr("<launchable type=\"desktop-id\">pictavo.desktop</launchable>"));
    // MimeType is a ";"-separated list; getline on ';' yields each type in turn, and the trailing
    // ';' yields no empty last item.
    std::stringstream types(keyValue(installed("share/applications/pictavo.desktop"), "MimeType"));
    int count = 0;
    for (std::string type; std::getline(types, type, ';'); ++count)
        EXPECT_THAT(text, HasSubstr("<mediatype>" + type + "</mediatype>"));
    // At least ten types, so a MimeType line cut short fails here as surely as a type that is
    // missing from the metainfo.
    EXPECT_GE(count, 10);
}

TEST_F(InstallTest, BashCompletesTheSwitchesAndTheFormatCodes) {
    const std::string script = stage_->path() + "complete.sh";
    // Sources the completion script and calls its _pictavo function directly with hand-made COMP_*
    // variables, as bash does on Tab; the second call splits /f:1 into the words /f, : and 1, as
    // bash does at ':', so the word being completed is "1".
    std::ofstream(script) << "source " << installed("share/bash-completion/completions/pictavo") << "\n"
                          << "COMP_LINE='pictavo /plu'; COMP_POINT=${#COMP_LINE}; COMP_WORDS=(pictavo /plu); COMP_CWORD=1\n"
                          << "_pictavo; echo \"${COMPREPLY[*]}\"\n"
                          << "COMP_LINE='pictavo /f:1'; COMP_POINT=${#COMP_LINE}; COMP_WORDS=(pictavo /f : 1); COMP_CWORD=3\n"
                          << "_pictavo; echo \"${COMPREPLY[*]}\"\n";
    ASSERT_EQ(run("bash " + script + " >" + stage_->path() + "complete.out 2>&1"), 0);
    // Expected: the two switches that start with /plu, then the format codes that start with 1, in
    // the order the script offers them.
    EXPECT_EQ(readFile(stage_->path() + "complete.out"), "/plugin /pluginsave\n17 19 16\n");
}

TEST_F(InstallTest, TheDesktopEntryIsValidAndAddsTheFilesItIsGiven) {
    const std::string entry = installed("share/applications/pictavo.desktop");
    const std::string log = stage_->path() + "validate.log";
    // desktop-file-validate must both exit 0 and print nothing, so warnings fail the test too.
    EXPECT_EQ(run("desktop-file-validate " + entry + " >" + log + " 2>&1"), 0) << readFile(log);
    EXPECT_EQ(readFile(log), "");
    // With %F, every file the desktop hands over is passed to --add as a separate argument.
    EXPECT_EQ(keyValue(entry, "Exec"), "pictavo --add %F");
    EXPECT_EQ(keyValue(entry, "Icon"), "pictavo");
    EXPECT_THAT(keyValue(entry, "MimeType"), HasSubstr("application/vnd.ms-powerpoint;"));
    EXPECT_THAT(keyValue(entry, "MimeType"),
                HasSubstr("application/vnd.openxmlformats-officedocument.presentationml.presentation;"));
}

// Runs the staged program on a copy of the sample in an unrelated folder with no display, so
// nothing can be found through the build tree.
TEST_F(InstallTest, TheInstalledProgramConvertsTheSampleDeckFromAnotherFolder) {
    TempDir work;
    fs::copy_file(PICTAVO_SOURCE_DIR "/examples/sample.fodp", work.path() + "sample.fodp");
    // PICTAVO_HOME keeps the state inside the work folder; /f:17 is expected to write Slide1.jpg
    // into a folder named after the deck, beside it.
    const std::string command = "cd " + work.path() + " && env -u DISPLAY -u WAYLAND_DISPLAY PICTAVO_HOME=" +
                                work.path() + "state " + installed("bin/pictavo") + " /f:17 sample.fodp >" +
                                work.path() + "run.log 2>&1";
    ASSERT_EQ(run(command), 0) << readFile(work.path() + "run.log");
    EXPECT_TRUE(fs::is_regular_file(work.path() + "sample/Slide1.jpg")) << readFile(work.path() + "run.log");
}

TEST_F(InstallTest, AutoRunStartsTheInstalledProgram) {
    TempDir home;
    // A settings file with CRLF line ends that turns on Auto Run At Startup; the program is
    // expected to answer it by writing an autostart entry under XDG_CONFIG_HOME.
    home.file("state/set.ini", "[Veltrana\\Pictavo]\r\nAuto Run At Startup=1\r\n");
    const std::string autostart = home.path() + "config/autostart/pictavo.desktop";
    // The program runs in a child process so the test can wait for the entry and then kill it
    // rather than wait for it to end.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("PICTAVO_HOME", (home.path() + "state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        // A display name together with Qt's offscreen platform lets the program start without a
        // real screen.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = installed("bin/pictavo");
        // stderr goes to run.log so a failure can be shown; the exit codes 126 and 127 tell a
        // failed redirect from a failed exec.
        if (!freopen((home.path() + "run.log").c_str(), "w", stderr)) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Polls every 20 ms for up to 30 seconds, that is 1500 times, for the entry to appear.
    for (int waited = 0; !fs::exists(autostart) && waited < 30000; waited += 20) usleep(20000);
    // SIGTERM is sent whether or not the entry appeared, and waitpid reaps the child before the
    // assertions.
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(autostart)) << readFile(home.path() + "run.log");
    // Exec must hold the canonical absolute path of the installed program, so any symlinks in the
    // stage path are resolved before comparing.
    EXPECT_EQ(keyValue(autostart, "Exec"), fs::canonical(installed("bin/pictavo")).string());
}

}  // namespace
}  // namespace pictavo::app
