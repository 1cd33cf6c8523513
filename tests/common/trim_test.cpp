#include "common/trim.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace pictavo {
namespace {

TEST(TrimBlanks, SpacesAndControlCharactersGoFromTheEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"  deck.ppt\t\r\n", "deck.ppt"},
        {"\x01 a  b \x1f", "a  b"},
        {" \t ", ""},
        {"", ""},
        // Bytes above the space stay, UTF-8 and the no-break space of Latin-1 included.
        {"caf\xC3\xA9 ", "caf\xC3\xA9"},
        {"\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimBlanks(text), trimmed) << testing::PrintToString(text);
    EXPECT_EQ(trimLeadingBlanks("\t *mmddyy \r\n"), "*mmddyy \r\n");
    EXPECT_EQ(trimLeadingBlanks(" \x01"), "");
}

}  // namespace
}  // namespace pictavo
