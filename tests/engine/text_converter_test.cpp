/*
 * Tests RunAndCapture, which runs a program and gathers its output, the private temporary folder
 * given by TempConverterPath, and ConvertTextSource, which runs a converter program and turns its
 * outcome into an error text; the programs run are shell scripts written into temporary folders.
 * RunAndCapture merges stdout and stderr, turns bare LF into CR LF and, given a message pump,
 * keeps calling it and stops waiting on shutdown. ConvertTextSource passes the source, the HTML
 * path and two fixed filter names, and returns an empty text on success.
 */
#include "engine/run_and_capture.h"
#include "engine/text_converter.h"
#include "support/fake_ui_host.h"
#include "support/fixtures.h"
#include "support/language_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::engine {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

/// A program written as a POSIX shell script, ready to run.
std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
    // dir.file writes the script; owner_all gives the owner read, write and execute and replaces
    // all other bits, which is enough to run it.
    const std::string path = dir.file(name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// ---- RunAndCapture ----------------------------------------------------------------------

TEST(RunAndCapture, CollectsBothStreamsWithCrLfLineEnds) {
    TempDir dir;
    // The script writes a bare LF line, a CR LF line, one line to stderr, and a NUL byte between a
    // and b.
    const auto prog = script(dir, "talk", "printf 'one\\ntwo\\r\\n'\nprintf 'oops\\n' >&2\nprintf 'a\\000b'\n");
    const std::string out = RunAndCapture({prog});
    // Streams interleave as they arrive, so check each part rather than one order.
    EXPECT_NE(out.find("one\r\ntwo\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("oops\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ab"), std::string::npos) << out;
    // The NUL is not in the output: the expected total of 18 bytes is 10 for the first two lines,
    // 6 for oops and 2 for ab.
    EXPECT_EQ(out.size(), std::string("one\r\ntwo\r\noops\r\nab").size()) << out;
    // An existing CR LF must not gain a second line end.
    EXPECT_EQ(out.find("\n\n"), std::string::npos);
}

TEST(RunAndCapture, NormalisesEveryKindOfLineEnd) {
    // Only a bare LF gains a CR; a lone CR stays as it is, so c\r\r\n keeps both CRs.
    EXPECT_EQ(NormaliseLineEnds("a\nb\r\nc\r\r\n\n"), "a\r\nb\r\nc\r\r\n\r\n");
    EXPECT_EQ(NormaliseLineEnds(""), "");
}

TEST(RunAndCapture, ReadsEverythingAChildWroteBeforeItEnded) {
    TempDir dir;
    // Far more than a pipe holds, written in one go right before the end.
    const auto prog = script(dir, "flood", "head -c 300000 /dev/zero | tr '\\0' 'x'\nprintf 'end'\n");
    const std::string out = RunAndCapture({prog});
    // 300000 x characters plus end make 300003 bytes, with no line end added.
    EXPECT_EQ(out.size(), 300003u);
    EXPECT_TRUE(out.ends_with("xend"));
}

TEST(RunAndCapture, HandsHostileArgumentsOverUnchangedAndRunsNothingElse) {
    TempDir dir;
    // The script prints each argument in brackets, so any split, join or expansion shows in the
    // output.
    const auto prog = script(dir, "args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    const std::vector<std::string> hostile = {
        "plain name.dbf", "quote\"d'name.wk1", "$(touch " + dir.path() + "pwned)", "a;touch " + dir.path() + "pwned2",
        "line\nbreak", "`id`", "*"};
    std::vector<std::string> argv = {prog};
    std::string expected;
    for (const auto& a : hostile) {
        argv.push_back(a);
        expected += "[" + a + "]";
    }
    // One argument holds a line break, hence the expected text is normalised too.
    EXPECT_EQ(RunAndCapture(argv), NormaliseLineEnds(expected));
    // The missing files show that neither the $() argument nor the ; argument ran through a shell.
    EXPECT_FALSE(fs::exists(dir.path() + "pwned"));
    EXPECT_FALSE(fs::exists(dir.path() + "pwned2"));
}

TEST(RunAndCapture, ReportsAProgramThatCannotStart) {
    TempDir dir;
    const std::string missing = dir.path() + "no such program";
    // The failure text quotes each argument, wraps the whole command line in one more pair of
    // quotes, and ends with the system's reason.
    EXPECT_EQ(RunAndCapture({missing, "a b", "c"}),
              "can not run \"\"" + missing + "\" \"a b\" \"c\"\", No such file or directory");
    const std::string notExecutable = dir.file("plain.txt", "echo hi\n");
    // A file without execute permission gives Permission denied.
    EXPECT_EQ(RunAndCapture({notExecutable}), "can not run \"\"" + notExecutable + "\"\", Permission denied");
    // CommandLineText alone gives the quoted list without the outer quotes.
    EXPECT_EQ(CommandLineText({"/x/wordcnv.dll", "a.dbf"}), "\"/x/wordcnv.dll\" \"a.dbf\"");
}

TEST(RunAndCapture, ReturnsOnceAChildHasClosedBothStreams) {
    // The child closes both streams and then sleeps 0.2 s; only the text written before the close
    // is expected.
    EXPECT_EQ(RunAndCapture({"sh", "-c", "echo before; exec >&- 2>&-; sleep 0.2"}), "before\r\n");
}

TEST(RunAndCapture, KeepsProcessingMessagesWhileTheChildRuns) {
    test::FakeMessagePump pump;
    // The 50 ms sleep leaves time for the pump to be called while waiting; processed counts those
    // calls.
    EXPECT_EQ(RunAndCapture({"sh", "-c", "sleep 0.05; echo done"}, &pump), "done\r\n");
    EXPECT_GT(pump.processed, 0);
}

TEST(RunAndCapture, StopsWaitingWhenTheProgramShutsDown) {
    test::FakeMessagePump pump;
    // With shutdown already set the run returns an empty text, and the late echo never reaches it.
    pump.shutdown = true;
    EXPECT_EQ(RunAndCapture({"sh", "-c", "sleep 2; echo late"}, &pump), "");
}

// ---- temporary folder -------------------------------------------------------------------

/// Points TMPDIR at a fresh folder for one test.
class TempFolderTest : public ::testing::Test {
protected:
    // Saves whether TMPDIR was set, and its value, so TearDown can restore it or remove it
    // exactly.
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        // Overwrites TMPDIR so that TempConverterPath puts ~Pictavo inside base_.
        setenv("TMPDIR", base_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    TempDir base_;

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(TempFolderTest, IsCreatedPrivateAndTakesTheFileName) {
    // Only the source's file name is kept, placed in ~Pictavo under TMPDIR; the folder is created
    // with mode 0700.
    EXPECT_EQ(TempConverterPath("/data/in/report.htm"), base_.path() + "~Pictavo/report.htm");
    struct stat info {};
    ASSERT_EQ(stat((base_.path() + "~Pictavo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder left open to others is made private again.
    chmod((base_.path() + "~Pictavo").c_str(), 0777);
    // A later call, here with a bare file name, sets the mode back to 0700.
    EXPECT_EQ(TempConverterPath("x.htm"), base_.path() + "~Pictavo/x.htm");
    ASSERT_EQ(stat((base_.path() + "~Pictavo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Three things in the folder's place must each throw runtime_error: a symlink to a real folder, a
// regular file, and a folder owned by another user.
TEST_F(TempFolderTest, RefusesALinkAFileOrSomeoneElsesFolder) {
    const std::string folder = base_.path() + "~Pictavo";
    const std::string elsewhere = base_.folder("elsewhere");
    fs::create_directory_symlink(elsewhere, folder);
    EXPECT_THROW(TempConverterPath("a.htm"), std::runtime_error);
    fs::remove(folder);
    test::writeFile(folder, "");
    EXPECT_THROW(TempConverterPath("a.htm"), std::runtime_error);
    fs::remove(folder);
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to someone else";
    fs::create_directory(folder);
    // chown needs root, which the skip above ensures; the folder then belongs to a user other than
    // the one running the test.
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_THROW(TempConverterPath("a.htm"), std::runtime_error);
}

// ---- ConvertTextSource ------------------------------------------------------------------

struct ConverterCase {
    const char* name;
    const char* body;      // the converter program; $2 is the HTML path
    const char* expected;  // %h stands for the HTML path
    // Whether report.htm must exist after the call.
    bool htmlLeft;
};

TEST(ConvertTextSource, TurnsTheConverterOutcomeIntoAnErrorText) {
    // Read together: with the HTML made, output is ignored unless it holds an error line, which
    // comes back trimmed; without the HTML the whole normalised output is returned, or the fixed
    // text when there is none.
    const ConverterCase cases[] = {
        {"silent success", "echo made > \"$2\"\n", "", true},
        {"chatty success", "echo made > \"$2\"\necho converted 1 table\n", "", true},
        {"error even with a file", "echo made > \"$2\"\nprintf '  \\n wordcnv error: bad header\\n\\n'\n",
         "wordcnv error: bad header", true},
        {"error only in case", "echo Error: no filter\n", "Error: no filter\r\n", false},
        {"silent failure", "exit 1\n", "call word conversion dll error, can't create destination html file=%h", false},
        {"bare line feeds", "printf 'first\\nsecond\\n'\n", "first\r\nsecond\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.file("report.dbf", "dbf");
        const std::string html = dir.path() + "report.htm";
        // The stale file must not count as the converter's result: the cases that make no HTML
        // expect it gone.
        test::writeFile(html, "stale result of an earlier run");
        TextConverterSetup setup{script(dir, "wordcnv.dll", c.body), nullptr};
        std::string expected = c.expected;
        // Only the first %h is replaced; each expected text holds at most one.
        if (auto at = expected.find("%h"); at != std::string::npos) expected.replace(at, 2, html);
        EXPECT_EQ(ConvertTextSource(source, html, setup), expected);
        EXPECT_EQ(fs::exists(html), c.htmlLeft);
    }
}

TEST(ConvertTextSource, PassesTheFourArgumentsTheConverterExpects) {
    TempDir dir;
    // The source name holds quotes, $() and ;, so the arguments must reach the converter
    // unchanged.
    const std::string source = dir.file("it's \"$(x)\"; a.wk1", "wk1");
    const std::string html = dir.path() + "out.htm";
    TextConverterSetup setup{script(dir, "wordcnv.dll", "printf '%s|' \"$@\" > \"$2\"\n"), nullptr};
    EXPECT_EQ(ConvertTextSource(source, html, setup), "");
    // The script writes its arguments, each followed by |, into $2, showing the order source,
    // html, LOTUS32.CNV, html32.cnv.
    EXPECT_EQ(test::readFile(html), source + "|" + html + "|LOTUS32.CNV|html32.cnv|");
}

TEST(ConvertTextSource, MissingConverterGivesTheCanNotRunText) {
    TempDir dir;
    const std::string converter = dir.path() + "wordcnv.dll";
    TextConverterSetup setup{converter, nullptr};
    // The converter was never created; the message lists all four arguments.
    EXPECT_EQ(ConvertTextSource("/in/a.dbf", dir.path() + "a.htm", setup),
              "can not run \"\"" + converter + "\" \"/in/a.dbf\" \"" + dir.path() +
                  "a.htm\" \"LOTUS32.CNV\" \"html32.cnv\"\", No such file or directory");
    // The fixed text goes through translation.
    test::LanguageGuard guard;
    common::UseLanguage("de", test::testLocaleFolder());
    // The quiet script exits 0 without writing the HTML, which gives the fixed text, here in
    // German.
    setup.converterProgram = script(dir, "quiet", "exit 0\n");
    EXPECT_EQ(ConvertTextSource("/in/a.dbf", dir.path() + "a.htm", setup),
              "Fehler der Textkonvertierung, die HTML-Datei " + dir.path() + "a.htm wurde nicht angelegt");
}

TEST(ConverterProgram, IsBesideABuildsExecutablesAndInLibOfAnInstall) {
    // With or without a trailing slash, exactly one slash comes before wordcnv.dll.
    EXPECT_EQ(ConverterProgramIn("/opt/pictavo"), "/opt/pictavo/wordcnv.dll");
    EXPECT_EQ(ConverterProgramIn("/opt/pictavo/"), "/opt/pictavo/wordcnv.dll");
    test::TempDir install;
    install.folder("bin");
    // At first only lib/pictavo holds the converter, so LocateConverterProgram goes up from bin to
    // the install's lib.
    install.file("lib/pictavo/wordcnv.dll");
    EXPECT_TRUE(fs::exists(LocateConverterProgram(install.path() + "bin/")));
    // The result keeps bin/../ unresolved, and bin without a trailing slash works too.
    EXPECT_EQ(LocateConverterProgram(install.path() + "bin"), install.path() + "bin/../lib/pictavo/wordcnv.dll");
    install.file("bin/wordcnv.dll");
    // Once bin/wordcnv.dll exists it wins over the one in lib.
    EXPECT_EQ(LocateConverterProgram(install.path() + "bin/"), install.path() + "bin/wordcnv.dll");
    // In a build tree the converter is built beside the executables.
    const char* runtime = std::getenv("PICTAVO_RUNTIME_DIR");
    // Checked only when PICTAVO_RUNTIME_DIR names this test's own folder and a converter was built
    // there; /proc/self/exe is the Linux link to the running executable.
    if (runtime && fs::exists(ConverterProgramIn(runtime)) &&
        fs::equivalent(fs::read_symlink("/proc/self/exe").parent_path(), runtime)) {
        EXPECT_EQ(LocateConverterProgram(), ConverterProgramIn(runtime));
    }
}

}  // namespace
}  // namespace pictavo::engine
