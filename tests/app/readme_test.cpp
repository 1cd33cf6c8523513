// The commands README.md shows, run as its reader runs them against this build: the make targets
// through the Makefile, the program's examples with the real office, judged by the pictures they
// write and their exit codes. A command the README gains fails the first case until it has a row.

#include "common/text_file.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pictavo::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test::readFile;
using test::TempDir;

/// Where each command of the README is run, or why it is not run here.
const std::map<std::string, std::string>& commandRows() {
    // Keys are commands exactly as readmeBlocks yields them, with comments cut and continuation
    // lines joined by single spaces; only the keys are checked, and a value names the test that
    // covers a command or says why none runs here.
    static const std::map<std::string, std::string> rows{
        {"make demo", "Readme.MakeDemoConvertsTheBundledSample"},
        {"make test", "not run here: this test is part of that run"},
        {"make install PREFIX=/usr/local", "Readme.MakeInstallStagesAProgramThatRuns"},
        {"make package", "Readme.MakePackageBuildsTheDebianPackage"},
        {"sudo apt install ./build/pictavo_3.0_amd64.deb",
         "Readme.MakePackageBuildsTheDebianPackage (the package's files and Depends; installing it changes the machine)"},
        {"make pot", "Readme.MakePotWritesTheMessageTemplate"},
        {"msginit --no-translator -l it -i po/pictavo.pot -o po/it.po",
         "Readme.MakePotWritesTheMessageTemplate (into a temporary folder, not po/)"},
        {"soffice --headless --invisible --norestore --nologo "
         "--accept=\"pipe,name=pictavo-$(id -u);urp;StarOffice.ComponentContext\" &",
         "ReadmeWithOffice.AWarmOfficeOnThePipeDoesTheWorkAndKeepsRunning"},
        {"systemctl --user daemon-reload", "not run here: needs a user session's systemd; app_service_unit_test"},
        {"systemctl --user enable --now pictavo-watch", "not run here: ReadmeWithOffice.TheWatcherIniExampleConvertsWhatArrives"},
        {"journalctl --user -u pictavo-watch", "not run here: needs a user session's journal"},
        {"systemctl --user show -p ExecMainStatus pictavo-watch", "not run here: app_service_unit_test"},
        {"journalctl --user -u pictavo-watch | grep 'Error, '", "not run here: needs a user session's journal"},
        {"systemctl --user enable --now pictavo-office",
         "not run here: needs a user session's systemd; WarmOffice.* (app_warm_office_test) start the unit's ExecStart"},
        {"pictavo --office-status", "WarmOffice.ARunUsesItWithoutStartingAnOfficeAndLeavesItRunning"},
        {"pictavo [switches] SOURCE", "ReadmeWithOffice.CommandLineExamples"},
        {"SOURCE=/nfs/talks/ DEST=/nfs/pictures sbatch --export=ALL examples/slurm-array.sh",
         "Examples.TheSlurmArrayScriptConvertsEveryDeckOnceOverThreeTasks"},
        {"kubectl apply -f examples/kubernetes-indexed-job.yaml",
         "Examples.TheKubernetesIndexedJobConvertsEveryDeckOnceOverItsPods"},
        {"kubectl logs -l job-name=pictavo --prefix", "Examples.TheKubernetesIndexedJobConvertsEveryDeckOnceOverItsPods"},
    };
    return rows;
}

/// Blocks that show a file's content rather than commands, by their first line.
const std::map<std::string, std::string>& fileBlocks() {
    // Keyed by a block's first line; the row check skips such a block, because its lines are not
    // commands.
    static const std::map<std::string, std::string> blocks{
        {"record count2=1", "ReadmeWithOffice.TheWatcherIniExampleConvertsWhatArrives"},
    };
    return blocks;
}

/// The README's indented code blocks, each a list of lines with comments cut and "\" lines joined.
std::vector<std::vector<std::string>> readmeBlocks() {
    // One entry per indented block; a block starts at the first four-space-indented line that
    // follows a non-blank unindented line.
    std::vector<std::vector<std::string>> blocks;
    bool inBlock = false;
    std::string pending;
    for (const std::string& line : splitLines(readFile(PICTAVO_SOURCE_DIR "/README.md"))) {
        if (!line.starts_with("    ")) {
            // A blank line does not end a block, so code split by empty lines stays one block;
            // only non-blank text at the margin ends it.
            if (!line.empty()) inBlock = false;
            continue;
        }
        if (!inBlock) blocks.emplace_back();
        inBlock = true;
        // Drops the four-space indent; any deeper indentation stays and is collapsed below.
        std::string text = line.substr(4);
        // Only "  #" (two spaces, then #) counts as a comment, so a # inside a command, as in
        // ${#...}, survives.
        if (auto comment = text.find("  #"); comment != std::string::npos) text.erase(comment);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // A trailing backslash continues the command; its text is held in pending until a line
        // without one ends it.
        if (text.ends_with("\\")) {
            text.pop_back();
            pending += text;
            continue;
        }
        pending += text;
        std::string joined;
        // Keeps a space only after a non-space and never at the start: "make " followed by the
        // continuation "    X=1" gives "make     X=1", which becomes "make X=1".
        for (char c : pending)  // continuation lines are indented; one blank between words
            if (c != ' ' || (!joined.empty() && joined.back() != ' ')) joined += c;
        blocks.back().push_back(joined);
        pending.clear();
    }
    return blocks;
}

// Fails with a list of every README command that has no row, so a new command cannot go unchecked
// or unexplained.
TEST(Readme, EveryCommandItShowsHasARow) {
    std::vector<std::string> unknown;
    for (const auto& block : readmeBlocks()) {
        // block.front() below needs at least one line.
        ASSERT_FALSE(block.empty());
        if (fileBlocks().contains(block.front())) continue;
        for (const auto& command : block)
            if (!commandRows().contains(command)) unknown.push_back(command);
    }
    EXPECT_THAT(unknown, ::testing::IsEmpty()) << "README shows commands without a row in tests/app/readme_test.cpp";
}

int shell(const std::string& command) { return test::runShell(command); }

// Wraps text in single quotes for sh, with each embedded ' written as '\'' (close, escaped quote,
// reopen): "it's" becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/// A staged root's programs find the office relative to themselves, as under the real root.
void linkOffice(const std::string& root) {
    // The same layout as the install suite, so the staged program's relative search path reaches
    // the system's office.
    fs::create_directories(root + "/usr/lib");
    fs::create_directory_symlink("/usr/lib/libreoffice", root + "/usr/lib/libreoffice");
}

/// make with the given arguments in the source folder, against this build.
int make(const std::string& arguments, const std::string& log, const std::string& environment = "") {
    // BUILD points the Makefile at this test's build folder; environment, when given, puts
    // VAR=value assignments in front of make.
    return shell(environment + " make --no-print-directory -C " PICTAVO_SOURCE_DIR " BUILD=" PICTAVO_BINARY_DIR " " +
                 arguments + " >" + quoted(log) + " 2>&1");
}

TEST(Readme, MakeInstallStagesAProgramThatRuns) {
    TempDir stage;
    // DESTDIR keeps the install under the stage, while PREFIX is the README's own /usr/local.
    ASSERT_EQ(make("install PREFIX=/usr/local DESTDIR=" + stage.path() + "root", stage.path() + "log"), 0)
        << readFile(stage.path() + "log");
    const std::string prefix = stage.path() + "root/usr/local/";
    linkOffice(stage.path() + "root");
    for (const char* file : {"bin/pictavo", "share/pictavo/help.htm", "share/applications/pictavo.desktop",
                             "share/man/man1/pictavo.1.gz", "lib/systemd/user/pictavo-watch.service",
                             "lib/systemd/user/pictavo-office.service"})
        EXPECT_TRUE(fs::exists(prefix + file)) << file;
    EXPECT_EQ(shell(prefix + "bin/pictavo --version >" + stage.path() + "version 2>&1"), 0);
    // The exact version line, so a new version or build name must also be written here.
    EXPECT_EQ(readFile(stage.path() + "version"), "Pictavo 3.0 Build130220\n");
}

TEST(Readme, MakePackageBuildsTheDebianPackage) {
    if (shell("command -v dpkg-deb >/dev/null") != 0) GTEST_SKIP() << "no dpkg-deb on this machine";
    TempDir out;
    ASSERT_EQ(make("package", out.path() + "log"), 0) << readFile(out.path() + "log");
    // The package name carries the version and the amd64 architecture, as the README's apt line
    // shows it.
    const std::string deb = PICTAVO_BINARY_DIR "/pictavo_3.0_amd64.deb";
    ASSERT_TRUE(fs::exists(deb)) << readFile(out.path() + "log");
    ASSERT_EQ(shell("dpkg-deb -f " + deb + " Depends >" + out.path() + "depends"), 0);
    EXPECT_THAT(readFile(out.path() + "depends"), HasSubstr("libreoffice-impress"));
    ASSERT_EQ(shell("dpkg-deb -c " + deb + " >" + out.path() + "contents"), 0);
    // dpkg-deb -c lists paths as ./usr/..., each at the end of its line, so the leading space and
    // the trailing newline match whole entries only.
    EXPECT_THAT(readFile(out.path() + "contents"), HasSubstr(" ./usr/bin/pictavo\n"));
    EXPECT_THAT(readFile(out.path() + "contents"), HasSubstr(" ./usr/lib/pictavo/wordcnv.dll\n"));
    // What apt would unpack starts.
    ASSERT_EQ(shell("dpkg-deb -x " + deb + " " + out.path() + "root"), 0);
    linkOffice(out.path() + "root");
    // The program is run from the unpacked root, with the office linked in, to show that it
    // starts.
    EXPECT_EQ(shell(out.path() + "root/usr/bin/pictavo --version >/dev/null 2>&1"), 0);
    // Debian's own checker finds nothing to object to.
    if (shell("command -v lintian >/dev/null") != 0) GTEST_SKIP() << "no lintian on this machine";
    // lintian's exit code is ignored; any line it prints fails the test.
    shell("lintian --allow-root --fail-on error,warning " + deb + " >" + out.path() + "lintian 2>&1");
    EXPECT_EQ(readFile(out.path() + "lintian"), "") << "lintian reports on " << deb;
}

TEST(Readme, MakePotWritesTheMessageTemplate) {
    TempDir out;
    ASSERT_EQ(make("pot", out.path() + "log"), 0) << readFile(out.path() + "log");
    // The template must hold this message, the same text the program logs when a conversion fails,
    // as CommandLineExamples checks.
    EXPECT_THAT(readFile(PICTAVO_SOURCE_DIR "/po/pictavo.pot"),
                HasSubstr("msgid \"Error, Can not convert %s! Error Reason is %s\""));
    // A new language's catalog made from it, as shown, compiles as the build compiles catalogs.
    const std::string po = out.path() + "it.po";
    // msginit runs in the source folder so that the README's relative po/pictavo.pot resolves,
    // while its output goes to the temporary folder, leaving po/ untouched.
    ASSERT_EQ(shell("cd " PICTAVO_SOURCE_DIR " && msginit --no-translator -l it -i po/pictavo.pot -o " + po + " >" +
                    out.path() + "msginit 2>&1"),
              0)
        << readFile(out.path() + "msginit");
    // --check-format also requires the %s directives of each translation to match its msgid.
    EXPECT_EQ(shell("msgfmt --check-format -o /dev/null " + po), 0);
}

/// The picture files (Slide*) of an export folder, sorted.
std::vector<std::string> pictures(const std::string& folder) {
    // Names only, so comparisons do not depend on the folder's path; a missing folder yields an
    // empty list.
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("Slide")) names.push_back(entry.path().filename());
    // directory_iterator's order is unspecified, hence the sort; it is lexical, so Slide10 would
    // sort before Slide2.
    std::sort(names.begin(), names.end());
    return names;
}

/// Runs of the installed-like program of this build in a folder of decks, with a state, lock
/// and office-profile folder of their own and no display.
class ReadmeWithOffice : public ::testing::Test {
protected:
    void SetUp() override {
        PICTAVO_REQUIRE_FIXTURES();
        // Whether this build has the office server is read from compile_commands.json, since the
        // define appears there only when it was compiled in; without the file the test is skipped
        // as well.
        if (!fs::exists(PICTAVO_BINARY_DIR "/compile_commands.json") ||
            readFile(PICTAVO_BINARY_DIR "/compile_commands.json").find("PICTAVO_HAVE_OFFICE") == std::string::npos)
            GTEST_SKIP() << "this build has no office server";
        const std::string f = test::fixturesDir();
        // Chosen so that masks are tested: deck.pptx and show.pps check which extensions "*.ppt"
        // and "*.pps" take, and draft-b.ppt, a copy of a.ppt, carries the exclude word "draft".
        const std::pair<const char*, const char*> decks[] = {
            {"poi-single-coloured-page.ppt", "talks/a.ppt"},      // 1 slide
            {"pptx-sld-blank.pptx", "talks/deck.pptx"},           // 1 slide
            {"tika-testppt-various.ppt", "talks/show.pps"},       // 1 slide
            {"tika-testmasterfooter.odp", "talks/c.odp"},         // 1 slide
            {"poi-sampleshow.ppt", "talks/sub/two.ppt"},          // 2 slides
            {"poi-single-coloured-page.ppt", "talks/sub/draft-b.ppt"},
        };
        for (const auto& [from, to] : decks) {
            // Creates parents such as talks/sub before copying into them.
            fs::create_directories(fs::path(work.path() + to).parent_path());
            fs::copy_file(f + from, work.path() + to);
        }
    }

    std::string environment() const {
        // The display variables are removed, and the state, runtime and cache folders sit inside
        // the work folder, so runs neither see nor disturb the user's; extraEnvironment must begin
        // with a space.
        return "env -u DISPLAY -u WAYLAND_DISPLAY PICTAVO_HOME=" + work.path() + "state XDG_RUNTIME_DIR=" +
               work.path() + "run XDG_CACHE_HOME=" + work.path() + "cache" + extraEnvironment;
    }

    /// pictavo with these arguments in the deck folder; its exit code, its output in log.
    int pictavo(const std::vector<std::string>& arguments) {
        // Made before each run, since XDG_RUNTIME_DIR points there.
        fs::create_directories(work.path() + "run");
        std::string command = "cd " + work.path() + " && " + environment() + " " + test::runtimeBinary("pictavo");
        for (const auto& argument : arguments) command += " " + quoted(argument);
        return shell(command + " >" + work.path() + "log 2>&1");
    }
    // Empty until a run has written the log.
    std::string log() const { return fs::exists(work.path() + "log") ? readFile(work.path() + "log") : ""; }

    TempDir work;
    // Extra VAR=value assignments, each preceded by a space, which a test sets before calling
    // pictavo.
    std::string extraEnvironment;
};

TEST_F(ReadmeWithOffice, CommandLineExamples) {
    const std::string w = work.path();
    // The list a one-slide deck yields with the default format.
    const std::vector<std::string> one{"Slide1.jpg"};
    // The README's own example: a file, a format and a destination folder.
    EXPECT_EQ(pictavo({"/f:19", "/d:" + w + "out1", w + "talks/deck.pptx"}), 0) << log();
    // /f:19 writes bitmaps, into out1/<deck name>.
    EXPECT_EQ(pictures(w + "out1/deck"), std::vector<std::string>{"Slide1.bmp"});

    // A mask.
    EXPECT_EQ(pictavo({"/d:out2", "talks/*.pps"}), 0) << log();
    EXPECT_EQ(pictures(w + "out2/show"), one);
    EXPECT_FALSE(fs::exists(w + "out2/a"));

    // A mask list: every mask of it, nothing else.
    EXPECT_EQ(pictavo({"/d:out3", "talks/*.pps;*.odp"}), 0) << log();
    EXPECT_EQ(pictures(w + "out3/show"), one);
    EXPECT_EQ(pictures(w + "out3/c"), one);
    // deck.pptx matches neither *.pps nor *.odp.
    EXPECT_FALSE(fs::exists(w + "out3/deck"));

    // A folder ending in "/": its *.ppt files, the longer extensions included.
    EXPECT_EQ(pictavo({"/d:out4", "talks/"}), 0) << log();
    EXPECT_EQ(pictures(w + "out4/a"), one);
    EXPECT_EQ(pictures(w + "out4/deck"), one);
    EXPECT_FALSE(fs::exists(w + "out4/show"));

    // Two shares of one folder convert each file once between them.
    EXPECT_EQ(pictavo({"--shard", "1/2", "/d:out5", "talks/"}), 0) << log();
    // EXPECT_NE on the two existence flags is an exclusive or: share 1 writes exactly one of the
    // two decks' folders.
    EXPECT_NE(fs::exists(w + "out5/a"), fs::exists(w + "out5/deck")) << "share 1 of 2 converts one of the two";
    // Both shares write into out5, so after share 2 the folder holds each deck once.
    EXPECT_EQ(pictavo({"--shard=2/2", "/d:out5", "talks/"}), 0) << log();
    EXPECT_EQ(pictures(w + "out5/a"), one);
    EXPECT_EQ(pictures(w + "out5/deck"), one);

    // Two offices at once.
    EXPECT_EQ(pictavo({"/j:2", "/s", "/d:out6", "talks/"}), 0) << log();
    EXPECT_EQ(pictures(w + "out6/a"), one);
    EXPECT_EQ(pictures(w + "out6/deck"), one);
    EXPECT_EQ(pictures(w + "out6/sub/two"), (std::vector<std::string>{"Slide1.jpg", "Slide2.jpg"}));

    // The example of --help: sub-folders, exclude words and a name pattern.
    char today[16];
    const std::time_t now = std::time(nullptr);
    // The name pattern's yyyymmdd becomes the local date, so the expected folder name is built
    // with the same format from the current time.
    std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
    // draft-b.ppt is left out by the word "draft"; with no /d, the folders land beside the decks.
    EXPECT_EQ(pictavo({"/s", "/e:draft;old", "/dfn:*-yyyymmdd", "talks/"}), 0) << log();
    EXPECT_EQ(pictures(w + "talks/sub/two-" + today), (std::vector<std::string>{"Slide1.jpg", "Slide2.jpg"}));
    EXPECT_FALSE(fs::exists(w + "talks/sub/draft-b-" + today));

    // A source that finds nothing counts one error.
    fs::create_directories(w + "empty");
    // The exit code carries that count, 1, and the log carries the reason.
    EXPECT_EQ(pictavo({"empty/"}), 1) << log();
    EXPECT_THAT(log(), HasSubstr("Error Reason is \"can not find files\""));
}

TEST_F(ReadmeWithOffice, AWarmOfficeOnThePipeDoesTheWorkAndKeepsRunning) {
    // The README's command, on a pipe name of this test's own so no other run finds it.
    const std::string pipe = "pictavo-readme-" + std::to_string(getpid());
    const pid_t office = fork();
    ASSERT_GE(office, 0);
    if (office == 0) {
        // HOME and a profile of its own keep the office off the user's profile.
        setenv("HOME", work.path().c_str(), 1);
        // Passed without the README's shell quotes, which are there only to shield ';' from the
        // shell.
        const std::string accept = "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
        const std::string profile = "-env:UserInstallation=file://" + work.path() + "own-profile";
        execlp("soffice", "soffice", "--headless", "--invisible", "--norestore", "--nologo", accept.c_str(),
               profile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Points this test's pictavo runs at that pipe.
    extraEnvironment = " PICTAVO_OFFICE_PIPE=" + pipe;
    // The office's pipe appears as the socket /tmp/OSL_PIPE_<uid>_<name>; it is polled every 100
    // ms for up to 60 seconds.
    const std::string socket = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + pipe;
    for (int waited = 0; !fs::exists(socket) && waited < 60000; waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(socket)) << "the office did not open its pipe";

    EXPECT_EQ(pictavo({"/d:out", "talks/deck.pptx"}), 0) << log();
    EXPECT_EQ(pictures(work.path() + "out/deck"), std::vector<std::string>{"Slide1.jpg"});
    // The folder whose absence shows that the run used the pipe's office.
    EXPECT_FALSE(fs::exists(work.path() + "cache/pictavo/office")) << "started an office of its own";
    // With WNOHANG, waitpid returns 0 while the child still runs, so the office outlived the
    // conversion.
    EXPECT_EQ(waitpid(office, nullptr, WNOHANG), 0) << "the user's office was quit";

    // The office is stopped only after the checks; waitExit reaps it within 30 seconds.
    kill(office, SIGTERM);
    test::waitExit(office, std::chrono::seconds(30));
}

/// True when the process has an inotify descriptor with a watch on it.
bool holdsInotifyWatches(pid_t pid) {
    // The error_code overload means a process that has gone, or an unreadable /proc entry, just
    // yields no entries and false.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fdinfo", error))
        if (std::ifstream info(entry.path()); info) {
            std::stringstream text;
            text << info.rdbuf();
            // An inotify descriptor's fdinfo holds one "inotify wd:" line per watch; other
            // descriptors have none.
            if (text.str().find("inotify wd:") != std::string::npos) return true;
        }
    return false;
}

TEST_F(ReadmeWithOffice, TheWatcherIniExampleConvertsWhatArrives) {
    // The README's watcher.ini, with its folders moved below this test's own.
    std::string ini;
    bool inExample = false;
    for (const auto& block : readmeBlocks())
        if (block.front() == "record count2=1") {
            for (const auto& line : block) ini += line + "\r\n";
            inExample = true;
        }
    ASSERT_TRUE(inExample);
    // Moves each README folder into the work folder: substr(5) drops "/srv/", so "/srv/incoming"
    // becomes <work>incoming; only the first occurrence of each is replaced.
    for (const std::string from : {"/srv/incoming", "/srv/pictures"}) {
        const auto at = ini.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ini.replace(at, from.size(), work.path() + from.substr(5));
    }
    fs::create_directories(work.path() + "incoming/team");
    work.file("state/watcher.ini", ini);

    fs::create_directories(work.path() + "run");
    // exec makes the shell replace itself, and env does the same, so the forked pid is the
    // service's own, which the inotify check and the kill both need.
    const std::string command = "cd " + work.path() + " && exec " + environment() + " " +
                                test::runtimeBinary("pictavo") + " /min >" + work.path() + "log 2>&1";
    const pid_t service = fork();
    ASSERT_GE(service, 0);
    if (service == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The decks arrive once the kernel holds the service's watches.
    for (int waited = 0; !holdsInotifyWatches(service) && waited < 30000; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(holdsInotifyWatches(service)) << log();
    fs::copy_file(work.path() + "talks/sub/two.ppt", work.path() + "incoming/team/two.ppt");
    // draft-a.ppt is expected to be passed over by the example's exclude word.
    fs::copy_file(work.path() + "talks/a.ppt", work.path() + "incoming/team/draft-a.ppt");
    // The second slide's picture is taken as the sign that two.ppt is done; it is polled for up to
    // 120 seconds.
    const std::string expected = work.path() + "pictures/team/two/Slide2.jpg";
    for (int waited = 0; !fs::exists(expected) && waited < 120000; waited += 200)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The service must end with exit code 0 after SIGTERM.
    kill(service, SIGTERM);
    EXPECT_EQ(test::waitExit(service, std::chrono::seconds(60)), 0) << log();
    EXPECT_EQ(pictures(work.path() + "pictures/team/two"), (std::vector<std::string>{"Slide1.jpg", "Slide2.jpg"}))
        << log();
    EXPECT_FALSE(fs::exists(work.path() + "pictures/team/draft-a")) << "the exclude word was not applied";
}

TEST(Readme, MakeDemoConvertsTheBundledSample) {
    TempDir out;
    // TMPDIR sends the demo's working folder into out, where it is then found by its pictavo-demo-
    // prefix.
    ASSERT_EQ(make("demo", out.path() + "log", "TMPDIR=" + out.path()), 0) << readFile(out.path() + "log");
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(out.path()))
        if (entry.path().filename().string().starts_with("pictavo-demo-"))
            for (const auto& picture : pictures(entry.path().string() + "/pictures/sample")) made.push_back(picture);
    // The skip is decided from the log after the run, so even a build without the office server
    // must still get make demo to succeed.
    if (readFile(out.path() + "log").find("no office server") != std::string::npos) GTEST_SKIP() << "no office";
    // Contains rather than equality, so several demo folders or extra slides do not fail the
    // check.
    EXPECT_THAT(made, ::testing::Contains("Slide1.jpg")) << readFile(out.path() + "log");
}

}  // namespace
}  // namespace pictavo::app
