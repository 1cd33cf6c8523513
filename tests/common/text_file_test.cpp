/*
 * Checks the text file readers. readTextFileSkippingBom drops one leading byte-order mark and
 * returns every other byte unchanged. All three readers throw std::system_error naming the path
 * when a file cannot be read. splitLines cuts at CR LF, a lone CR or LF. joinCrLf ends every line
 * with CR LF.
 */
#include "common/text_file.h"

#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <system_error>

namespace pictavo {
namespace {

TEST(TextFile, SkipsOneLeadingByteOrderMarkAndKeepsTheRestByteForByte) {
    test::TempDir dir;
    // Cases with NUL bytes need the length-taking string constructor. Only one mark is removed, so
    // a doubled mark keeps its second copy, and a partial mark stays.
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF" "draft;old\r\nx", "draft;old\r\nx"},
        {std::string("\xFF\xFE" "d\0r", 5), std::string("d\0r", 3)},
        {std::string("\xFE\xFF" "\0d", 4), std::string("\0d", 2)},
        {"plain \xE9t\xE9", "plain \xE9t\xE9"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "x", "\xEF\xBB\xBF" "x"},
        {"\xEF\xBB" "x", "\xEF\xBB" "x"},
        {"", ""},
    };
    int n = 0;
    for (const auto& [content, expected] : cases) {
        // Each case gets its own file name, so no case reads another's content.
        std::string path = dir.file("words" + std::to_string(n++) + ".txt", content);
        EXPECT_EQ(readTextFileSkippingBom(path), expected);
    }
}

TEST(TextFile, UnreadableFileGivesAnErrorNamingIt) {
    test::TempDir dir;
    const std::string missing = dir.path() + "missing.txt";
    const auto errorNumber = [](const std::system_error& e) { return e.code().value(); };
    for (const auto& reader : {readTextFile, readTextFileSkippingBom}) {
        EXPECT_THAT([&] { reader(missing); }, testing::ThrowsMessage<std::system_error>(testing::HasSubstr(missing)));
        EXPECT_THAT([&] { reader(missing); }, testing::Throws<std::system_error>(testing::ResultOf(errorNumber, ENOENT)));
        EXPECT_THROW(reader(dir.path()), std::system_error);  // a folder
    }
    EXPECT_THAT([&] { readLines(missing); }, testing::ThrowsMessage<std::system_error>(testing::HasSubstr(missing)));
}

TEST(TextLines, EveryKindOfLineEndCutsAndCrLfJoins) {
    // A final line end adds no empty line, but two LFs leave one empty line; "\r\r\n" is a CR and
    // then a CR LF, so two empty lines.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\r\r\n", {"", ""}},
        {"", {}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(splitLines(text), lines) << testing::PrintToString(text);
    // joinCrLf also puts CR LF after the last line.
    EXPECT_EQ(joinCrLf({"a", "", "b"}), "a\r\n\r\nb\r\n");
    // A file's lines keep a byte-order mark: the files read this way are the program's own.
    test::TempDir dir;
    EXPECT_EQ(readLines(dir.file("13.log", "\xEF\xBB\xBFx\r\ny")), (std::vector<std::string>{"\xEF\xBB\xBFx", "y"}));
}

}  // namespace
}  // namespace pictavo
