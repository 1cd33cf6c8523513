#include "shell/command_line_run.h"

#include "jobs/command_line.h"
#include "support/jobs_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace pictavo::shell {
namespace {

namespace fs = std::filesystem;
using test::readFile;

struct CommandLineRun : test::JobsFixture {
    int helpOpened = 0;
    RunParts parts{engine, finder, prompt, pump, clock, nullptr, [this] { ++helpOpened; },
                   state.path(), state.path() + "cl.lock", state.path() + "fw.lock",
                   state.path() + "autostart/pictavo.desktop", "/usr/bin/pictavo"};

    int run(std::vector<std::string> arguments) { return runCommandLineProgram(arguments, parts); }
    std::string errorLog() { return readFile(state.path() + "error.log"); }
};

TEST_F(CommandLineRun, ConvertsAFileWithTheStoredDefaults) {
    std::string deck = work.file("talks/deck.ppt");
    work.file("talks/other.ppt");
    EXPECT_EQ(run({deck}), 0);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].source, deck);
    EXPECT_EQ(engine.calls[0].destination, work.path() + "talks/deck.jpg");
    EXPECT_EQ(engine.calls[0].formatCode, "17");
    EXPECT_EQ(engine.calls[0].options, "\r\ntextdelimit=-1\r\n\r\n");
    EXPECT_EQ(engine.releaseCalls, 1);
    EXPECT_TRUE(fs::exists(state.path() + "set.ini"));
    EXPECT_NE(readFile(state.path() + "13.log").find("successfully convert " + deck), std::string::npos);
}

TEST_F(CommandLineRun, SwitchNamesInAnyCaseAndValuesKeepTheirCase) {
    std::string deck = work.file("talks/deck.ppt");
    EXPECT_EQ(run({"/F:19", "/D:Out", "/P:Secret", "/PRF:0", "/t:9", "/SR:2", "/PluginSave", deck}), 0);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].formatCode, "19");
    EXPECT_EQ(engine.calls[0].destination, work.path() + "Out/deck.bmp");
    EXPECT_EQ(engine.calls[0].options,
              "\r\nopenpassword=Secret\r\nrunplugin\r\nrunpluginsave\r\ntextdelimit=-1\r\n\r\nsheetrangedelimit=2\r\n");
    // The run's switches are not written back to the store.
    EXPECT_NE(readFile(state.path() + "set.ini").find("Manual Destination File Format=17"), std::string::npos);
}

TEST_F(CommandLineRun, FormatSwitchValues) {
    std::string deck = work.file("deck.ppt");
    EXPECT_EQ(run({"/f:", deck}), 0);
    EXPECT_EQ(engine.calls.at(0).formatCode, "17");
    EXPECT_EQ(run({"/F:16", deck}), 0);
    EXPECT_EQ(run({"/F:17", deck}), 0);
    EXPECT_EQ(engine.calls.at(1).formatCode, "16");
    EXPECT_EQ(engine.calls.at(2).formatCode, "17");

    engine.calls.clear();
    EXPECT_EQ(run({"/f:017", deck}), 2);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(errorLog(), "Error, File Format 017 do not exist!\r\nError, Can not get Destination File Format!\r\n");
    // The run ended before its batch: the program was not even started.
    EXPECT_EQ(engine.ensureCalls, 3);

    EXPECT_EQ(run({"/t:x", deck}), 1);
    EXPECT_EQ(errorLog(), "Error, Source Text File Delimited Format must be integer!\r\n");
    EXPECT_EQ(run({"/prt:two", deck}), 1);
    EXPECT_EQ(errorLog(), "Error, reason is 'two' is not a valid integer value\r\n");
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(CommandLineRun, StoredFormatIsTheDefaultAndAnUnknownOneCounts) {
    std::string deck = work.file("deck.ppt");
    state.file("set.ini", "[Veltrana\\Pictavo]\r\nManual Destination File Format=16\r\n");
    EXPECT_EQ(run({deck}), 0);
    EXPECT_EQ(engine.calls.at(0).destination, work.path() + "deck.gif");

    state.file("set.ini", "[Veltrana\\Pictavo]\r\nManual Destination File Format=99\r\n");
    // The batch empties the error list, so the stored format's error does not count in the exit code.
    EXPECT_EQ(run({deck}), 0);
    EXPECT_EQ(engine.calls.back().formatCode, "17");
}

TEST_F(CommandLineRun, NamePatternWithoutDestinationFolder) {
    std::string deck = work.file("talks/deck.ppt");
    EXPECT_EQ(run({"/dfn:*mmddyy", deck}), 0);
    EXPECT_EQ(engine.calls.at(0).destination, work.path() + "talks/deck121324.jpg");
}

TEST_F(CommandLineRun, SourceForms) {
    work.file("talks/deck.ppt");
    work.file("talks/a/deck.ppt");
    work.file("talks/a/b/deck.ppt");
    work.file("talks/a/other.ppt");
    work.file("talks/x.pps");
    // "/s" with a file source finds that name in every sub-folder.
    EXPECT_EQ(run({"/s", work.path() + "talks/deck.ppt"}), 0);
    auto found = sources();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{work.path() + "talks/a/b/deck.ppt", work.path() + "talks/a/deck.ppt",
                                               work.path() + "talks/deck.ppt"}));
    // A folder without its final "/" is its parent with the mask *.ppt.
    engine.calls.clear();
    EXPECT_EQ(run({work.path() + "talks/a"}), 0);
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "talks/deck.ppt"});
    engine.calls.clear();
    EXPECT_EQ(run({work.path() + "talks/a/b"}), 0);
    EXPECT_EQ(sources(), (std::vector<std::string>{work.path() + "talks/a/deck.ppt", work.path() + "talks/a/other.ppt"}));
    work.folder("talks/empty");
    EXPECT_EQ(run({work.path() + "talks/empty/"}), 1);
    EXPECT_EQ(errorLog(), "Error, Can not convert " + work.path() + "talks/empty/*.ppt! Error Reason is \"can not find files\"\r\n");
    // A bare name is looked for in the current folder.
    engine.calls.clear();
    fs::current_path(work.path() + "talks");
    EXPECT_EQ(run({"*.PPS"}), 0);
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "talks/x.pps"});
}

TEST_F(CommandLineRun, SourceNamesWithParenthesesBracketsSemicolonsAndLineBreaks) {
    // Names the masks could be mistaken for; none of them may be converted by another's run.
    work.file("talks/deck 1.pptx");
    work.file("talks/a");
    for (const std::string stem : {"deck (1)", "deck [1]", "a;b", "line\nbreak", "x)<-y->"}) {
        std::string deck = work.file("talks/" + stem + ".pptx");
        engine.calls.clear();
        EXPECT_EQ(run({deck}), 0) << stem << "\n" << errorLog();
        EXPECT_EQ(sources(), std::vector<std::string>{deck});
        if (!engine.calls.empty()) {
            EXPECT_EQ(engine.calls[0].destination, work.path() + "talks/" + stem + ".jpg");
        }
    }
}

TEST_F(CommandLineRun, ExcludeWordsFromFilesWithByteOrderMarks) {
    work.file("in/keep.ppt");
    work.file("in/draft.ppt");
    std::string utf8 = work.file("words8.txt", "\xEF\xBB\xBF" "draft\r\nnothing");
    std::string utf16 = work.file("words16.txt", std::string("\xFF\xFE" "d\0r\0a\0f\0t\0", 12));
    EXPECT_EQ(run({"/ef:" + utf8, work.path() + "in/"}), 0);
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "in/keep.ppt"});
    engine.calls.clear();
    // UTF-16 is read byte for byte: its words hardly ever match.
    EXPECT_EQ(run({"/e:keep", "/ef:" + utf16, work.path() + "in/"}), 0);
    EXPECT_EQ(sources(), (std::vector<std::string>{work.path() + "in/draft.ppt", work.path() + "in/keep.ppt"}));
    // An unreadable file leaves the words of "/e:".
    engine.calls.clear();
    EXPECT_EQ(run({"/e:keep", "/ef:" + work.path() + "missing.txt", work.path() + "in/"}), 0);
    EXPECT_EQ(sources(), std::vector<std::string>{work.path() + "in/draft.ppt"});
    EXPECT_EQ(prompt.boxes.back().caption, "Error");
}

TEST_F(CommandLineRun, MissingSourceFolderAndHelp) {
    EXPECT_EQ(run({work.path() + "nowhere/deck.ppt"}), 0);
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].caption, "Error");
    EXPECT_EQ(prompt.boxes[0].text, "Error, \"" + work.path() + "nowhere/\" is not exists!");
    EXPECT_EQ(engine.ensureCalls, 1);

    std::string deck = work.file("deck.ppt");
    EXPECT_EQ(run({deck, "/?"}), 0);
    EXPECT_EQ(run({"/?"}), 0);
    EXPECT_EQ(helpOpened, 2);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(prompt.boxes.back().text, "Error, \"\" is not exists!");
}

TEST_F(CommandLineRun, FailuresCountAndTheExitCodeStopsAt255) {
    engine.hostAvailable = false;
    EXPECT_EQ(run({work.file("deck.ppt")}), 1);
    engine.hostAvailable = true;

    state.file("set.ini", "[Veltrana\\Pictavo]\r\nCreate Log File=0\r\n");
    for (int i = 0; i < 300; ++i) work.file("many/fail" + std::to_string(i) + ".ppt");
    EXPECT_EQ(run({work.path() + "many/"}), 255);
    EXPECT_EQ(engine.calls.size(), 300u);
}

}  // namespace
}  // namespace pictavo::shell
