#include "common/url_encode.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(UrlEncode, KeepsOnlyUnreservedAsciiAndEncodesEveryOtherByte) {
    EXPECT_EQ(urlEncode("a b"), "a%20b");
    EXPECT_EQ(urlEncode("x/y"), "x%2Fy");
    EXPECT_EQ(urlEncode("AZaz09-._"), "AZaz09-._");
    EXPECT_EQ(urlEncode("line\r\n"), "line%0D%0A");
    EXPECT_EQ(urlEncode("~+&=?%"), "%7E%2B%26%3D%3F%25");
    EXPECT_EQ(urlEncode("\xE9"), "%E9");
    EXPECT_EQ(urlEncode("caf\xC3\xA9"), "caf%C3%A9");
    EXPECT_EQ(urlEncode(std::string("\0\xFF", 2)), "%00%FF");
    EXPECT_EQ(urlEncode(""), "");
}

TEST(FileUrl, EncodesEveryPartOfThePathButKeepsItsSlashes) {
    EXPECT_EQ(fileUrl("/srv/talks/deck 1#2.pptx"), "file:///srv/talks/deck%201%232.pptx");
    EXPECT_EQ(fileUrl("/tmp/-x \"$(y)\".wk1"), "file:///tmp/-x%20%22%24%28y%29%22.wk1");
    EXPECT_EQ(fileUrl("/caf\xC3\xA9/\xE9t\xE9/"), "file:///caf%C3%A9/%E9t%E9/");
}

}  // namespace
}  // namespace pictavo
