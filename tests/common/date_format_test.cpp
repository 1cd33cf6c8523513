/*
 * Pins down FormatDateTime's pattern language against one fixed DateTime and the English
 * DateTimeLocale. Runs of a letter choose a field by their length and ignore case, quotes and
 * backslashes give literals, m after h means minutes, and am/pm markers put hours on a 12-hour
 * clock. Each test sends pattern and expected pairs through expectAll, which tags a failure with
 * its pattern. Some tests overwrite the locale's separators or its date and time formats to show
 * where they are used. DateTime::dayOfWeek is checked too, with Sunday as 0.
 */
#include "common/date_format.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// One pattern and the exact text it must produce.
struct Case {
    const char* pattern;
    const char* expected;
};

void expectAll(const DateTime& when, const DateTimeLocale& locale, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, when, locale), c.expected) << c.pattern;
}

// Thursday 7 March 2024, 09:05:04.007: every field has a single digit.
const DateTime Morning{2024, 3, 7, 9, 5, 4, 7};

// Each row runs a second time in upper case, so no expected string may depend on letter case.
// ddddd and dddddd give the locale's short and long date, t and tt its short and long time, and c
// is short date plus long time.
TEST(FormatDateTime, EverySpecifierInBothLetterCases) {
    const auto english = DateTimeLocale::english();
    const std::initializer_list<Case> cases = {
        {"d", "7"},          {"dd", "07"},      {"ddd", "Thu"},   {"dddd", "Thursday"},
        {"ddddd", "3/7/2024"}, {"dddddd", "Thursday, March 7, 2024"},
        {"m", "3"},          {"mm", "03"},      {"mmm", "Mar"},   {"mmmm", "March"},
        {"yy", "24"},        {"yyyy", "2024"},
        {"h", "9"},          {"hh", "09"},      {"n", "5"},       {"nn", "05"},
        {"s", "4"},          {"ss", "04"},      {"z", "7"},       {"zzz", "007"},
        {"t", "9:05 AM"},    {"tt", "9:05:04 AM"},
        {"c", "3/7/2024 9:05:04 AM"},
    };
    expectAll(Morning, english, cases);
    for (const Case& c : cases) {
        std::string upper = c.pattern;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(FormatDateTime(upper, Morning, english), c.expected) << upper;
    }
}

// A single y acts as yy and yyy as yyyy, and any longer run takes the longest form of its letter.
TEST(FormatDateTime, RunsLongerThanTheTableClampOrTakeTheLongestForm) {
    expectAll(Morning, DateTimeLocale::english(),
              {{"y", "24"}, {"yyy", "2024"}, {"yyyyy", "2024"}, {"mmmmm", "March"},
               {"ddddddd", "Thursday, March 7, 2024"}, {"hhh", "09"}, {"nnn", "05"}, {"sss", "04"},
               {"zz", "07"}, {"zzzz", "007"}, {"ttt", "9:05:04 AM"}, {"cc", "3/7/2024 9:05:04 AM"},
               // A run is one character exactly: mixed case makes two specifiers.
               {"Dd", "77"}, {"Mm", "33"}});
}

// A copy of the English locale with '.' and '-' as separators shows that / and : print the
// locale's separators while a backslash prints a plain slash. Text in single or double quotes is
// copied as is, and an unclosed quote runs to the end. Characters that start no specifier pass
// through, including bytes above ASCII, and letters left over from a run, as in dir1, print as
// themselves.
TEST(FormatDateTime, SeparatorsQuotesAndLiterals) {
    auto german = DateTimeLocale::english();
    german.dateSeparator = ".";
    german.timeSeparator = "-";
    expectAll(Morning, german,
              {{"dd/mm/yyyy", "07.03.2024"}, {"hh:nn", "09-05"}, {"\\", "/"}, {"a\\b", "a/b"},
               {"'dir1'", "dir1"}, {"\"dd/mm\"", "dd/mm"}, {"'say \"hi\"'", "say \"hi\""}, {"'open", "open"},
               {"dir1", "7ir1"}, {"*-_ 09!", "*-_ 09!"}, {"x", "x"}, {"a", "a"}, {"Q", "Q"}, {"\xC3\xA9", "\xC3\xA9"}});
}

// m reads as minutes after an h when only separators, spaces or quoted text lie between and
// minutes are not yet printed; hmmm shows that a run of three still prints two-digit minutes.
TEST(FormatDateTime, MAfterHMeansMinutesUntilAnotherLetterComes) {
    expectAll(Morning, DateTimeLocale::english(),
              {{"h:m", "9:5"}, {"hh:mm", "09:05"}, {"HH:MM", "09:05"}, {"hhmm", "0905"}, {"hh mm", "09 05"},
               {"h-mm", "9-05"}, {"hmmm", "905"}, {"hh'x'mm", "09x05"},
               // A letter in between, or minutes already taken, makes it the month again.
               {"hhxmm", "09x03"}, {"hh:mm:mm", "09:05:03"}, {"mm hh mm", "03 09 05"}, {"hhnnmm", "090503"}});
}

// At 21:05, am/pm and a/p print the chosen half spelled as in the pattern, and ampm prints the
// locale's designator. Only an h ahead of a marker is converted.
TEST(FormatDateTime, TwelveHourClockForTheHourBeforeTheMarker) {
    const auto english = DateTimeLocale::english();
    const DateTime evening{2024, 3, 7, 21, 5, 4, 7};
    expectAll(evening, english,
              {{"h:nn am/pm", "9:05 pm"}, {"hh:nn AM/PM", "09:05 PM"}, {"h Am/Pm", "9 Pm"}, {"h a/p", "9 p"},
               {"h A/P", "9 P"}, {"h ampm", "9 PM"}, {"hh", "21"}, {"am/pm", "pm"},
               // Only the hour before the marker (up to the next h) turns to 12 hours.
               {"h hh am/pm", "21 09 pm"}, {"h 'am/pm'", "21 am/pm"}, {"h a ampm", "21 a PM"},
               // After a marker, later hours stay on the 12-hour clock.
               {"ampm h", "PM 9"}, {"t", "9:05 PM"}});
    expectAll(Morning, english, {{"h am/pm", "9 am"}, {"h a/p", "9 a"}, {"h ampm", "9 AM"}, {"AM/pm", "AM"}});
    // Hour 0 shows as 12 am, and hour 12 shows as 12 pm.
    expectAll(DateTime{2024, 3, 7, 0, 30, 0, 0}, english, {{"h am/pm", "12 am"}, {"hh:nn a/p", "12:30 a"}});
    expectAll(DateTime{2024, 3, 7, 12, 0, 0, 0}, english, {{"h am/pm", "12 pm"}, {"h ampm", "12 PM"}});
}

// At 00:00:00, c prints the date alone, even with 500 ms left over. An empty pattern formats as c.
TEST(FormatDateTime, DateAloneAtMidnightAndEmptyPatternMeansC) {
    const auto english = DateTimeLocale::english();
    const DateTime midnight{2024, 3, 7, 0, 0, 0, 500};
    EXPECT_EQ(FormatDateTime("c", midnight, english), "3/7/2024");
    EXPECT_EQ(FormatDateTime("", Morning, english), "3/7/2024 9:05:04 AM");
}

// Name-rule patterns: * and _ pass through, and a quoted "dir1" followed by backslash-separated
// fields builds a slash-separated path.
TEST(FormatDateTime, NameRuleExamples) {
    const auto english = DateTimeLocale::english();
    const DateTime when{2024, 12, 13, 9, 5, 7, 0};
    expectAll(when, english,
              {{"*mmddyy", "*121324"}, {"mmddyyyy*", "12132024*"}, {"*mm_dd_yyyy", "*12_13_2024"},
               {"\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss", "dir1/2024/12/13/*-09-05-07"}});
}

// Locale formats expand only once. The ddddd inside shortDateFormat and the tt inside
// longTimeFormat print nothing instead of recursing.
TEST(FormatDateTime, NestedLocaleFormatsExpandOneLevelOnly) {
    auto locale = DateTimeLocale::english();
    locale.shortDateFormat = "ddddd|yyyy";
    locale.longTimeFormat = "tt";
    EXPECT_EQ(FormatDateTime("ddddd", Morning, locale), "|2024");
    EXPECT_EQ(FormatDateTime("tt", Morning, locale), "");
}

// Sunday is 0, so Thursday 7 March 2024 gives 4. The dates include a leap day, 1 January 1970, 30
// December 1899, and a day after 2100's February, since 2100 has no leap day.
TEST(DateTime, DayOfWeek) {
    EXPECT_EQ((DateTime{2024, 3, 7}.dayOfWeek()), 4);
    EXPECT_EQ((DateTime{2024, 12, 13}.dayOfWeek()), 5);
    EXPECT_EQ((DateTime{2000, 2, 29}.dayOfWeek()), 2);
    EXPECT_EQ((DateTime{1970, 1, 1}.dayOfWeek()), 4);
    EXPECT_EQ((DateTime{1899, 12, 30}.dayOfWeek()), 6);
    EXPECT_EQ((DateTime{2100, 3, 1}.dayOfWeek()), 1);
}

}  // namespace
}  // namespace pictavo
