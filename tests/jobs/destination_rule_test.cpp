#include "jobs/destination_rule.h"

#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pictavo::jobs {
namespace {

namespace fs = std::filesystem;
using test::FakeUserPrompt;
using test::FixedClock;
using test::TempDir;

/// Runs each test inside a fresh folder that plays the part of the drives of the worked examples.
struct RuleFixture : ::testing::Test {
    TempDir dir;
    FixedClock clock{2024, 12, 13, 9, 5, 7};
    FakeUserPrompt prompt;
    std::string source;
    fs::path previous = fs::current_path();

    void SetUp() override {
        source = dir.file("Talks/2024/deck.ppt");
        fs::current_path(dir.path());
    }
    void TearDown() override { fs::current_path(previous); }

    std::string resolve(const std::string& rule, const std::string& root = "", const std::string& from = "") {
        DestinationContext context{clock, {}, prompt};
        return ResolveDestination(from.empty() ? source : from, std::string_view(rule), ".jpg", root, context);
    }
    std::string resolve(const DestinationChoice& rule, const std::string& root = "", const std::string& from = "") {
        DestinationContext context{clock, {}, prompt};
        return ResolveDestination(from.empty() ? source : from, rule, ".jpg", root, context);
    }
};

TEST_F(RuleFixture, FolderRulesOfTheWorkedExamples) {
    std::string out = dir.path() + "Out";
    EXPECT_EQ(resolve("Same File Path"), dir.path() + "Talks/2024/deck.jpg");
    EXPECT_EQ(resolve(out), out + "/deck.jpg");
    EXPECT_EQ(resolve(out, dir.path() + "Talks"), out + "/2024/deck.jpg");
    EXPECT_TRUE(fs::is_directory(out + "/2024"));
    EXPECT_EQ(resolve("[With Same File Tree]" + out, dir.path() + "Talks/"), out + "/2024/deck.jpg");
    EXPECT_TRUE(prompt.boxes.empty());
}

TEST_F(RuleFixture, RootMatchingIgnoresCaseAndRootEqualToSourceFolderAddsNothing) {
    std::string out = dir.path() + "Out/";
    EXPECT_EQ(resolve(out, dir.path() + "TALKS/"), out + "2024/deck.jpg");
    EXPECT_EQ(resolve(out, dir.path() + "Talks/2024"), out + "deck.jpg");
}

TEST_F(RuleFixture, RootThatDoesNotLeadTheSourceReportsAndGivesNoPath) {
    EXPECT_EQ(resolve(dir.path() + "Out", dir.path() + "Elsewhere"), "");
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, "Error, can not get same file tree!");
    EXPECT_FALSE(fs::exists(dir.path() + "Out"));
}

TEST_F(RuleFixture, SameTreeMismatchWithANamePatternLeavesTheExpansionAlone) {
    const std::string out = dir.path() + "Out";
    // A pattern without a folder leaves no folder at all: the job reports that as its failure.
    EXPECT_THAT([&] { resolve(out + "[Specified File]*-x", dir.path() + "Elsewhere"); },
                ::testing::ThrowsMessage<std::system_error>(::testing::HasSubstr("Cannot create folder \"\"")));
    // A pattern with a folder names it below the current folder, not below the destination.
    EXPECT_EQ(resolve(out + "[Specified File]sub\\*", dir.path() + "Elsewhere"), "sub/deck.jpg");
    EXPECT_EQ(prompt.boxes.size(), 2u);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(RuleFixture, RelativeHomeAndEmptyFolderParts) {
    EXPECT_EQ(resolve("rel/out"), dir.path() + "rel/out/deck.jpg");
    EXPECT_TRUE(fs::is_directory(dir.path() + "rel/out"));
    // Another letter case is not the same-path rule but a folder of that name.
    EXPECT_EQ(resolve("same file path"), dir.path() + "same file path/deck.jpg");
    EXPECT_EQ(resolve(""), "");
    EXPECT_THROW(resolve("[Specified File]name"), std::runtime_error);

    std::string home = dir.folder("home");
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(resolve("~/slides"), home + "slides/deck.jpg");
}

TEST_F(RuleFixture, SourceWithoutOrWithSeveralDotsAndNamesWithSpecifierLetters) {
    std::string bare = dir.file("Talks/today");
    EXPECT_EQ(resolve("Same File Path", "", bare), bare + ".jpg");
    // Only the last dot starts the extension; the name keeps the others.
    std::string dotted = dir.file("Talks/q3.final.pptx");
    EXPECT_EQ(resolve(dir.path() + "Out[Specified File]*-x", "", dotted), dir.path() + "Out/q3.final-x.jpg");
    // Without an expander the pattern is taken literally; "*" is the name and "\" a folder.
    EXPECT_EQ(resolve("Same File Path[Specified File]x\\*", "", bare), dir.path() + "Talks/x/today.jpg");
    EXPECT_TRUE(fs::is_directory(dir.path() + "Talks/x"));
    EXPECT_EQ(resolve("Same File Path[Specified File]*"), dir.path() + "Talks/2024/deck.jpg");
}

TEST_F(RuleFixture, PatternsOfTheWorkedExamplesWithFixedDateAndTime) {
    DestinationContext context{clock, patternExpander(DateTimeLocale::english()), prompt};
    auto resolveNamed = [&](const std::string& rule, const std::string& from) {
        return ResolveDestination(from, rule, ".jpg", "", context);
    };
    EXPECT_EQ(resolveNamed("Same File Path[Specified File]*mmddyy", source), dir.path() + "Talks/2024/deck121324.jpg");
    std::string out = dir.path() + "Out";
    EXPECT_EQ(resolveNamed(out + "[Specified File]\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss", source),
              out + "/dir1/2024/12/13/deck-09-05-07.jpg");
    EXPECT_TRUE(fs::is_directory(out + "/dir1/2024/12/13"));
    // The name is put in after expansion, so its letters are never taken as specifiers.
    std::string today = dir.file("Talks/today.ppt");
    EXPECT_EQ(resolveNamed("Same File Path[Specified File]*_yyyy", today), dir.path() + "Talks/today_2024.jpg");
    // An unquoted dir1 is the day number followed by ir1.
    EXPECT_EQ(resolveNamed(out + "[Specified File]dir1-*", source), out + "/13ir1-deck.jpg");
}

TEST(DestinationRuleText, BuiltFromTheDialogValues) {
    struct Case {
        DestinationChoice choice;
        std::string rule;
    };
    const Case cases[] = {
        {{true, "/ignored", false, "*"}, "Same File Path"},
        {{true, "", false, "*mmddyy"}, "Same File Path[Specified File]*mmddyy"},
        {{false, "/srv/out", false, "*"}, "/srv/out"},
        {{false, "/srv/out", true, ""}, "[With Same File Tree]/srv/out"},
        {{false, "/srv/out", true, " \t\"dir1\"\\yyyy\\*"}, "[With Same File Tree]/srv/out[Specified File]\"dir1\"\\yyyy\\*"},
        {{true, "", false, "  *"}, "Same File Path"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildDestinationRule(c.choice), c.rule);
}

TEST(DestinationRuleText, RuleTextsRoundTripThroughTheirParts) {
    struct Case {
        std::string rule;
        DestinationChoice parts;
    };
    const Case cases[] = {
        {"Same File Path", {true, "", false, "*"}},
        {"Same File Path[Specified File]*mmddyy", {true, "", false, "*mmddyy"}},
        {"/srv/out", {false, "/srv/out", false, "*"}},
        {"[With Same File Tree]/srv/out", {false, "/srv/out", true, "*"}},
        {"[With Same File Tree]/srv/out[Specified File]\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss",
         {false, "/srv/out", true, "\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss"}},
        // Only the first marker splits; the pattern keeps any later one.
        {"/out[Specified File]a[Specified File]b", {false, "/out", false, "a[Specified File]b"}},
        // The same-tree marker counts at the front only; elsewhere it is part of the folder.
        {"/a[With Same File Tree]/b", {false, "/a[With Same File Tree]/b", false, "*"}},
        {"[With Same File Tree]Same File Path", {false, "Same File Path", true, "*"}},
        {"same file path", {false, "same file path", false, "*"}},
        {"", {false, "", false, "*"}},
        {"[Specified File]name", {false, "", false, "name"}},
        {"/talks (1)/out [2];x[Specified File]*(1)", {false, "/talks (1)/out [2];x", false, "*(1)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDestinationRule(c.rule), c.parts) << c.rule;
        EXPECT_EQ(BuildDestinationRule(ParseDestinationRule(c.rule)), c.rule);
    }
    // Texts that no dialog writes read as the rule they mean, and are written as the dialogs write it.
    EXPECT_EQ(BuildDestinationRule(ParseDestinationRule("/out[Specified File]*")), "/out");
    EXPECT_EQ(BuildDestinationRule(ParseDestinationRule("/out[Specified File]")), "/out");
}

TEST_F(RuleFixture, ResolutionReadsTheRuleAsTheDialogShowsIt) {
    std::string out = dir.path() + "Out";
    // A marker inside the folder part is part of the folder's name.
    EXPECT_EQ(resolve(out + "[With Same File Tree]x"), out + "[With Same File Tree]x/deck.jpg");
    // A folder typed as "Same File Path", ticked or not, writes the same-path rule.
    EXPECT_EQ(resolve("[With Same File Tree]Same File Path"), dir.path() + "Talks/2024/deck.jpg");
    EXPECT_EQ(resolve(DestinationChoice{false, "Same File Path", false, "*"}), dir.path() + "Talks/2024/deck.jpg");
    // A pattern "*" keeps the name as no pattern does, also where there is no folder.
    EXPECT_EQ(resolve("[Specified File]*"), "");
    EXPECT_EQ(resolve(DestinationChoice{false, out, true, "*"}, dir.path() + "Talks"), out + "/2024/deck.jpg");
}

}  // namespace
}  // namespace pictavo::jobs
