// An install into a temporary staging folder, as a packager does it: every file in its place, a
// desktop entry that desktop-file-validate passes, a user unit that starts the installed program,
// and the installed program at work from a folder outside the build tree.

#include "common/text_file.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test::readFile;
using test::TempDir;

constexpr const char* Prefix = "/opt/pictavo";

/// Runs a shell command line; its exit code (-1 when it did not exit).
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string keyValue(const std::string& file, const std::string& key) {
    for (const std::string& line : splitLines(readFile(file)))
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

/// One staged install for the whole suite: installing is the slow part.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        stage_ = new TempDir;
        const int code = run("DESTDIR=" + stage_->path() + " cmake --install " PICTAVO_BINARY_DIR " --prefix " +
                             Prefix + " >" + stage_->path() + "install.log 2>&1");
        ASSERT_EQ(code, 0) << readFile(stage_->path() + "install.log");
    }
    static void TearDownTestSuite() {
        delete stage_;
        stage_ = nullptr;
    }
    static std::string installed(const std::string& relative) {
        return stage_->path() + std::string(Prefix).substr(1) + "/" + relative;
    }
    static TempDir* stage_;
};
TempDir* InstallTest::stage_ = nullptr;

TEST_F(InstallTest, EveryFileIsInItsPlace) {
    std::vector<std::string> expected{"bin/pictavo",
                                      "share/pictavo/help.htm",
                                      "share/pictavo/License.txt",
                                      "share/pictavo/plugin.bas",
                                      "share/pictavo/wordcnv.dll",
                                      "share/applications/pictavo.desktop",
                                      "share/icons/hicolor/scalable/apps/pictavo.svg",
                                      "share/man/man1/pictavo.1",
                                      "lib/systemd/user/pictavo-watch.service"};
    for (const char* size : {"16", "22", "24", "32", "48", "64", "128", "256"})
        expected.push_back(std::string("share/icons/hicolor/") + size + "x" + size + "/apps/pictavo.png");
    // The catalogs the build made, whichever they are.
    const fs::path locale = fs::path(PICTAVO_RUNTIME_DIR_AT_BUILD) / "locale";
    if (fs::is_directory(locale))
        for (const auto& entry : fs::recursive_directory_iterator(locale))
            if (entry.is_regular_file())
                expected.push_back("share/pictavo/locale/" + fs::relative(entry.path(), locale).string());
    for (const auto& file : expected) EXPECT_TRUE(fs::is_regular_file(installed(file))) << file;
    EXPECT_EQ(fs::status(installed("bin/pictavo")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // The user unit and the manual page carry what the installed program is and says.
    EXPECT_EQ(keyValue(installed("lib/systemd/user/pictavo-watch.service"), "ExecStart"),
              std::string(Prefix) + "/bin/pictavo /min");
    EXPECT_THAT(readFile(installed("share/man/man1/pictavo.1")), HasSubstr("Usage: pictavo [switches] SOURCE"));
    EXPECT_THAT(readFile(installed("share/man/man1/pictavo.1")), HasSubstr("--add FILE..."));
}

TEST_F(InstallTest, TheDesktopEntryIsValidAndAddsTheFilesItIsGiven) {
    const std::string entry = installed("share/applications/pictavo.desktop");
    const std::string log = stage_->path() + "validate.log";
    EXPECT_EQ(run("desktop-file-validate " + entry + " >" + log + " 2>&1"), 0) << readFile(log);
    EXPECT_EQ(readFile(log), "");
    EXPECT_EQ(keyValue(entry, "Exec"), "pictavo --add %F");
    EXPECT_EQ(keyValue(entry, "Icon"), "pictavo");
    EXPECT_THAT(keyValue(entry, "MimeType"), HasSubstr("application/vnd.ms-powerpoint;"));
    EXPECT_THAT(keyValue(entry, "MimeType"),
                HasSubstr("application/vnd.openxmlformats-officedocument.presentationml.presentation;"));
}

TEST_F(InstallTest, TheInstalledProgramConvertsTheSampleDeckFromAnotherFolder) {
    TempDir work;
    fs::copy_file(PICTAVO_SOURCE_DIR "/examples/sample.fodp", work.path() + "sample.fodp");
    const std::string command = "cd " + work.path() + " && env -u DISPLAY -u WAYLAND_DISPLAY PICTAVO_HOME=" +
                                work.path() + "state " + installed("bin/pictavo") + " /f:17 sample.fodp >" +
                                work.path() + "run.log 2>&1";
    ASSERT_EQ(run(command), 0) << readFile(work.path() + "run.log");
    EXPECT_TRUE(fs::is_regular_file(work.path() + "sample/Slide1.jpg")) << readFile(work.path() + "run.log");
}

TEST_F(InstallTest, AutoRunStartsTheInstalledProgram) {
    TempDir home;
    home.file("state/set.ini", "[Veltrana\\Pictavo]\r\nAuto Run At Startup=1\r\n");
    const std::string autostart = home.path() + "config/autostart/pictavo.desktop";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("PICTAVO_HOME", (home.path() + "state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = installed("bin/pictavo");
        if (!freopen((home.path() + "run.log").c_str(), "w", stderr)) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int waited = 0; !fs::exists(autostart) && waited < 30000; waited += 20) usleep(20000);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(autostart)) << readFile(home.path() + "run.log");
    EXPECT_EQ(keyValue(autostart, "Exec"), fs::canonical(installed("bin/pictavo")).string());
}

}  // namespace
}  // namespace pictavo::app
