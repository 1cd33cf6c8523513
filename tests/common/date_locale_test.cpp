/*
 * Tests dateTimeLocaleFromStrftime, which takes a base locale plus the C library's strftime date
 * format, time format and 12-hour time format. From them it fills the short and long date and time
 * patterns and both separators. One table gives, for several C library locales, the strftime
 * strings and the fields expected back. A second test formats with translated locales to show that
 * they print what strftime would. A third reads the live C locale through systemDateTimeLocale.
 */
#include "common/date_locale.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace pictavo {
namespace {

const DateTime Morning{2024, 3, 7, 9, 5, 4, 7};
const DateTime Evening{2024, 3, 7, 21, 5, 4, 7};

// One row holds the three strftime formats going in and the six expected fields coming out. An
// empty timeFormat12 makes the loop pass "%I:%M:%S %p" instead.
struct LocaleCase {
    const char* name;
    const char* dateFormat;
    const char* timeFormat;
    const char* timeFormat12;
    const char* shortDate;
    const char* longDate;
    const char* shortTime;
    const char* longTime;
    const char* dateSeparator;
    const char* timeSeparator;
};

// Date formats come back with / as the separator token, and the real separator goes to
// dateSeparator; for example, %d.%m.%Y gives dd/mm/yyyy with '.'. Short time is long time without
// the seconds. %r takes the 12-hour form, so en_US times gain ampm, and %-d and %k give the
// unpadded d and h.
TEST(DateLocale, TranslatesTheCLibraryFormats) {
    const LocaleCase cases[] = {
        {"C", "%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p", "mm/dd/yy", "dddd, mmmm d, yyyy", "hh:nn", "hh:nn:ss", "/", ":"},
        {"en_US", "%m/%d/%Y", "%r", "%I:%M:%S %p", "mm/dd/yyyy", "dddd, mmmm d, yyyy", "hh:nn ampm",
         "hh:nn:ss ampm", "/", ":"},
        {"de_DE", "%d.%m.%Y", "%T", "", "dd/mm/yyyy", "dddd, d mmmm yyyy", "hh:nn", "hh:nn:ss", ".", ":"},
        {"fi_FI", "%d.%m.%Y", "%H.%M.%S", "", "dd/mm/yyyy", "dddd, d mmmm yyyy", "hh/nn", "hh/nn/ss", ".", "."},
        {"sv_SE", "%F", "%T", "", "yyyy/mm/dd", "dddd, yyyy mmmm d", "hh:nn", "hh:nn:ss", "-", ":"},
        {"ja_JP", "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x99\x82%M\xE5\x88\x86%S\xE7\xA7\x92", "",
         "yyyy\"\xE5\xB9\xB4\"mm\"\xE6\x9C\x88\"dd\"\xE6\x97\xA5\"", "dddd, yyyy mmmm d",
         "hh\"\xE6\x99\x82\"nn\"\xE5\x88\x86\"", "hh\"\xE6\x99\x82\"nn\"\xE5\x88\x86\"ss\"\xE7\xA7\x92\"", "/", ":"},
        {"es_AR", "%-d de %B", "%k:%M", "", "d \"de\" mmmm", "dddd, d mmmm yyyy", "h:nn", "h:nn", "/", ":"},
    };
    for (const LocaleCase& c : cases) {
        DateTimeLocale l = dateTimeLocaleFromStrftime(DateTimeLocale::english(), c.dateFormat, c.timeFormat,
                                                      *c.timeFormat12 ? c.timeFormat12 : "%I:%M:%S %p");
        EXPECT_EQ(l.shortDateFormat, c.shortDate) << c.name;
        EXPECT_EQ(l.longDateFormat, c.longDate) << c.name;
        EXPECT_EQ(l.shortTimeFormat, c.shortTime) << c.name;
        EXPECT_EQ(l.longTimeFormat, c.longTime) << c.name;
        EXPECT_EQ(l.dateSeparator, c.dateSeparator) << c.name;
        EXPECT_EQ(l.timeSeparator, c.timeSeparator) << c.name;
    }
}

// %T keeps a 24-hour clock, so t prints 21:05 in the evening. %r follows the 12-hour format,
// printing a zero-padded hour and the designator wherever that format puts %p.
TEST(DateLocale, TranslatedFormatsReproduceWhatStrftimeWouldPrint) {
    const auto german = dateTimeLocaleFromStrftime(DateTimeLocale::english(), "%d.%m.%Y", "%T", "%I:%M:%S %p");
    EXPECT_EQ(FormatDateTime("c", Morning, german), "07.03.2024 09:05:04");
    EXPECT_EQ(FormatDateTime("dd/mm t", Evening, german), "07.03 21:05");
    const auto us = dateTimeLocaleFromStrftime(DateTimeLocale::english(), "%m/%d/%Y", "%r", "%I:%M:%S %p");
    EXPECT_EQ(FormatDateTime("tt", Evening, us), "09:05:04 PM");
    EXPECT_EQ(FormatDateTime("t", Morning, us), "09:05 AM");
    // A locale that names the half of the day first still gets a 12-hour clock.
    const auto korean = dateTimeLocaleFromStrftime(DateTimeLocale::english(), "%Y/%m/%d", "%r", "%p %I:%M:%S");
    EXPECT_EQ(FormatDateTime("tt", Evening, korean), "PM 09:05:04");
    // Literal letters of a format are quoted, so they are never taken as specifiers.
    EXPECT_EQ(translateStrftimeFormat("%Hh%M", "/", ":"), "hh\"h\"nn");
    EXPECT_EQ(FormatDateTime(translateStrftimeFormat("%Hh%M 'x\"", "/", ":"), Morning, german), "09h05 'x\"");
    // %a, %e and %b map to ddd, d and mmm. %Z prints nothing, leaving two spaces, and %% becomes a
    // quoted percent sign.
    EXPECT_EQ(translateStrftimeFormat("%a %e %b %Z %%", "/", ":"), "ddd d mmm  \"%\"");
}

// LC_ALL=C is set only around the call. Its %m/%d/%y date and %H:%M:%S time make c print 03/07/24
// 21:05:04.
TEST(DateLocale, SystemLocaleReadsTheCLibrary) {
    setenv("LC_ALL", "C", 1);
    const DateTimeLocale c = systemDateTimeLocale();
    unsetenv("LC_ALL");
    EXPECT_EQ(c.longDayNames[0], "Sunday");
    EXPECT_EQ(c.shortMonthNames[11], "Dec");
    EXPECT_EQ(c.amDesignator, "AM");
    EXPECT_EQ(c.shortDateFormat, "mm/dd/yy");
    EXPECT_EQ(FormatDateTime("c", Evening, c), "03/07/24 21:05:04");
}

}  // namespace
}  // namespace pictavo
