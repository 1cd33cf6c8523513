#include "common/text_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <system_error>

namespace pictavo {
namespace {

TEST(TextFile, SkipsOneLeadingByteOrderMarkAndKeepsTheRestByteForByte) {
    test::TempDir dir;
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
        std::string path = dir.file("words" + std::to_string(n++) + ".txt", content);
        EXPECT_EQ(readTextFileSkippingBom(path), expected);
    }
}

TEST(TextFile, UnreadableFileGivesAnErrorNamingIt) {
    test::TempDir dir;
    const std::string missing = dir.path() + "missing.txt";
    try {
        readTextFileSkippingBom(missing);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    EXPECT_THROW(readTextFileSkippingBom(dir.path()), std::system_error);  // a folder
}

}  // namespace
}  // namespace pictavo
