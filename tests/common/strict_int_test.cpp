/*
 * Checks StrToInt and TryStrToInt: only an optional sign followed by decimal digits within the
 * 32-bit int range is accepted. Anything else, including blanks, hex, exponents and values one
 * past either limit, leaves TryStrToInt empty and makes StrToInt throw ConvertError quoting the
 * text.
 */
#include "common/strict_int.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(StrToInt, AcceptsSignedDecimalWithinRange) {
    EXPECT_EQ(StrToInt("-1"), -1);
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("+6"), 6);
    EXPECT_EQ(StrToInt("007"), 7);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    // Written as a subtraction because the literal 2147483648 does not fit in int before it is
    // negated.
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
}

TEST(StrToInt, RejectsEverythingElseNamingTheValue) {
    for (const char* bad : {"", " 1", "1 ", "1.0", "0x10", "$10", "abc", "-", "+", "+-1", "--1", "2147483648",
                            "-2147483649", "1e3", "\xD9\xA1"}) {
        EXPECT_FALSE(TryStrToInt(bad).has_value()) << bad;
        EXPECT_THAT([&] { StrToInt(bad); }, testing::ThrowsMessage<ConvertError>(testing::StrEq(
                                                "'" + std::string(bad) + "' is not a valid integer value")))
            << bad;
    }
}

}  // namespace
}  // namespace pictavo
