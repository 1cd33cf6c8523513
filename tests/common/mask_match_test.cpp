/*
 * Tests the mask matcher: MatchesMask against a table of text, mask and result; the MaskError
 * messages for malformed sets; a limit on star-separated parts; speed on long text; and the two
 * Mask syntaxes. In the default syntax, * and ? are wildcards and [..] is a set with ranges and !
 * for negation. ASCII letters match regardless of case, and ? takes one UTF-8 character. The
 * NamePattern syntax takes brackets literally and sets no part limit. NamePattern matching also
 * lets a three-letter extension match a longer one that begins with it.
 */
#include "common/mask_match.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct MatchCase {
    const char* text;
    const char* mask;
    bool expected;
};

class MaskMatches : public testing::TestWithParam<MatchCase> {};

TEST_P(MaskMatches, AgreesWithTable) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(MatchesMask(c.text, c.mask), c.expected) << "text '" << c.text << "' mask '" << c.mask << "'";
}

INSTANTIATE_TEST_SUITE_P(Table, MaskMatches, testing::Values(
    MatchCase{"deck.PPT", "*.ppt", true},
    MatchCase{"DECK.ppt", "deck.PPT", true},
    MatchCase{"deck.pptx", "*.ppt", false},
    MatchCase{"deck.ppt.bak", "*.ppt", false},
    MatchCase{"", "*", true},
    MatchCase{"", "", true},
    MatchCase{"a", "", false},
    MatchCase{"", "?", false},
    MatchCase{"abc", "a?c", true},
    MatchCase{"ac", "a?c", false},
    MatchCase{"abcbd", "a*b?", true},
    MatchCase{"abcbdx", "a*b?", false},
    // "?" right behind "*" (only "?" between) adds nothing.
    MatchCase{"a", "a*?", true},
    MatchCase{".ppt", "*?.ppt", true},
    MatchCase{".ppt", "*??.ppt", true},
    MatchCase{".ppt", "?*.ppt", false},
    MatchCase{"x.ppt", "?*.ppt", true},
    MatchCase{"test_2_sdsd.xls", "*_?_*.xls", true},
    MatchCase{"test_22_sdsd.xls", "*_?_*.xls", false},
    MatchCase{"mississippi", "*sip*", true},
    MatchCase{"mississippi", "m*iss*ppi", true},
    MatchCase{"mississippi", "m*iss*ppx", false},
    // Sets: single characters, ranges, negation, letters without case.
    MatchCase{"b", "[abc]", true},
    MatchCase{"B", "[abc]", true},
    MatchCase{"d", "[abc]", false},
    MatchCase{"M", "[a-z]", true},
    MatchCase{"5", "[a-z]", false},
    MatchCase{"5", "[!a-z]", true},
    MatchCase{"m", "[!a-z]", false},
    MatchCase{"!", "[a!]", true},
    MatchCase{"d", "[a-c-e]", true},  // a range starts at the last single character
    MatchCase{"slide7.bmp", "slide[0-9].bmp", true},
    MatchCase{"slide10.bmp", "slide[0-9].bmp", false},
    MatchCase{"ab", "[a][!a]", true},
    // UTF-8 text: "?" takes one character; bytes that are not UTF-8 count one each.
    MatchCase{"\xC3\xA9", "?", true},
    MatchCase{"\xC3\xA9", "??", false},
    MatchCase{"caf\xE9.ppt", "caf?.PPT", true},
    MatchCase{"x\xC3", "x?", true},
    MatchCase{"\xC3\x89", "\xC3\xA9", false},  // only ASCII letters ignore case
    MatchCase{"\xC3\xA9t\xC3\xA9", "[\xC3\xA9]t?", true}));

struct InvalidCase {
    const char* mask;
    const char* message;
};

class MaskInvalid : public testing::TestWithParam<InvalidCase> {};

// The position in the message is 1-based and counts characters, not bytes. An unclosed set reports
// one past the end, as with 5 for '[abc', or 3 after a two-byte character and '['. An empty set or
// a leading '-' reports the offending character.
TEST_P(MaskInvalid, RaisesMessageWithPosition) {
    const InvalidCase& c = GetParam();
    EXPECT_THAT([&] { MatchesMask("anything", c.mask); }, testing::ThrowsMessage<MaskError>(testing::StrEq(c.message)))
        << c.mask;
}

INSTANTIATE_TEST_SUITE_P(Table, MaskInvalid, testing::Values(
    InvalidCase{"[abc", "'[abc' is an invalid mask at (5)"},
    InvalidCase{"a[b", "'a[b' is an invalid mask at (4)"},
    InvalidCase{"[", "'[' is an invalid mask at (2)"},
    InvalidCase{"[!", "'[!' is an invalid mask at (3)"},
    InvalidCase{"[a-", "'[a-' is an invalid mask at (4)"},
    InvalidCase{"[]", "'[]' is an invalid mask at (2)"},
    InvalidCase{"x[!]", "'x[!]' is an invalid mask at (4)"},
    InvalidCase{"[-a]", "'[-a]' is an invalid mask at (2)"},
    InvalidCase{"[!-a]", "'[!-a]' is an invalid mask at (3)"},
    InvalidCase{"\xC3\xA9[", "'\xC3\xA9[' is an invalid mask at (3)"}));

// Builds count copies of "*a", with an optional final star. Each star begins a part, so
// starParts(30, true) has 31 parts.
std::string starParts(int count, bool trailingStar) {
    std::string mask;
    for (int i = 0; i < count; ++i) mask += "*a";
    if (trailingStar) mask += "*";
    return mask;
}

// Thirty parts are allowed: 30 "*a" pairs, or 29 pairs plus a trailing star, still match 40 a's,
// and 29 a's cannot fill 30 parts. A 31st part throws, and both ways of reaching it report
// position 62.
TEST(MaskLimits, ThirtyStarPartsAreTheMost) {
    EXPECT_TRUE(MatchesMask(std::string(40, 'a'), starParts(30, false)));
    EXPECT_TRUE(MatchesMask(std::string(40, 'a'), starParts(29, true)));
    EXPECT_FALSE(MatchesMask(std::string(29, 'a'), starParts(30, false)));
    std::string mask = starParts(31, false);
    EXPECT_THROW(MatchesMask("a", mask), MaskError);
    EXPECT_THAT([] { MatchesMask("a", starParts(30, true)); },
                testing::ThrowsMessage<MaskError>(testing::StrEq("'" + starParts(30, true) + "' is an invalid mask at (62)")));
    EXPECT_THAT([&] { MatchesMask("a", mask); },
                testing::ThrowsMessage<MaskError>(testing::StrEq("'" + mask + "' is an invalid mask at (62)")));
    // A run of stars counts as a single part.
    EXPECT_NO_THROW(MatchesMask("a", "**********************************************a"));  // one part
}

// Twenty-nine stars against 20000 characters must fail without a final b and succeed with one.
TEST(MaskLimits, ManyStarsAgainstLongTextFinishQuickly) {
    // A backtracking matcher would take exponential time here.
    std::string mask = starParts(29, false) + "b";
    EXPECT_FALSE(MatchesMask(std::string(20000, 'a'), mask));
    EXPECT_TRUE(MatchesMask(std::string(20000, 'a') + "b", mask));
}

// With Syntax::NamePattern, '[draft]' matches itself, a lone '[' is no error, and 40 parts are
// accepted. The default syntax reads [draft] as a set, so 'd deck.ppt' matches there.
TEST(MaskSyntax, NamePatternsTakeBracketsLiterallyAndAnyNumberOfStars) {
    Mask literal("[draft]*.ppt", Mask::Syntax::NamePattern);
    EXPECT_TRUE(literal.matches("[DRAFT] deck.ppt"));
    EXPECT_FALSE(literal.matches("d deck.ppt"));
    EXPECT_NO_THROW(Mask("[", Mask::Syntax::NamePattern));
    EXPECT_TRUE(Mask(starParts(40, false), Mask::Syntax::NamePattern).matches(std::string(40, 'a')));
    EXPECT_TRUE(Mask("[draft]*.ppt").matches("d deck.ppt"));
}

// Only an extension of exactly three characters widens: *.ppt also takes .pptx and .PPTM, but .pp,
// .pptx and ? extensions do not. Every match must come either from the widening or from the plain
// NamePattern mask.
TEST(NamePatternRule, ThreeLetterExtensionsAlsoMatchLongerOnes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.ppt", "deck.ppt", true},     {"*.ppt", "deck.pptx", true},      {"*.ppt", "DECK.PPTM", true},
        {"*.pps", "show.ppsx", true},    {"*.htm", "page.html", true},      {"deck.ppt", "deck.pptx", true},
        {"deck.ppt", "talk.pptx", false}, {"*.pptx", "deck.ppt", false},    {"*.p?t", "deck.pptx", false},
        {"*.ppt", "deck.pp", false},     {"*.ppt", "deck.ppt.bak", false},  {"*.ppt", "pptx", false},
        {"*.ppt", "deck.odp", false},    {"a.b.ppt", "a.b.pptx", true},     {"*.pp", "deck.ppt", false},
        {"[x]*.ppt", "[x] deck.pptx", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches) << c.pattern << " " << c.name;
        if (c.matches) {
            EXPECT_TRUE(WidensToLongerExtension(c.pattern, c.name) || Mask(c.pattern, Mask::Syntax::NamePattern).matches(c.name));
        }
    }
    // The watch's extension test looks at the extension alone.
    EXPECT_TRUE(WidensToLongerExtension("<-draft->*.ppt", "draft.pptx"));
    // A name whose extension matches exactly needs no widening, so this is false.
    EXPECT_FALSE(WidensToLongerExtension("*.ppt", "deck.ppt"));
}

}  // namespace
}  // namespace pictavo
