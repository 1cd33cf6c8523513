/*
 * Expands a pattern of letters (y, m, d, h, n, s, z, t, c, am/pm) into text for one local date and
 * time. DateTime is built from the system clock through localtime_r. FormatDateTime runs an
 * Expander that walks the pattern once, appending numbers, locale names and separators. It
 * descends into the locale's own date and time formats for d runs of five or more, t and c. An
 * empty pattern means "c".
 */
#include "common/date_format.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace pictavo {

DateTime DateTime::now() { return fromTimePoint(std::chrono::system_clock::now()); }

DateTime DateTime::fromTimePoint(std::chrono::system_clock::time_point t) {
    const auto sinceEpoch = t.time_since_epoch();
    // Flooring keeps the remainder positive before the epoch. For -0.5 s, seconds is -1 and
    // millisecond is 500.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const std::time_t whole = seconds.count();
    std::tm local{};
    localtime_r(&whole, &local);
    DateTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    // A leap second shows as 60; the formats know only 0-59.
    result.second = std::min(local.tm_sec, 59);
    result.millisecond = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count());
    return result;
}

int DateTime::dayOfWeek() const {
    // Days from 1970-01-01 (a Thursday) by the proleptic Gregorian calendar.
    int y = year - (month <= 2 ? 1 : 0);
    // Counting years from March puts the leap day last. The y - 399 makes the division floor for
    // negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int m = month + (month > 2 ? -3 : 9);
    const int dayOfYear = (153 * m + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = static_cast<long>(era) * 146097 + dayOfEra - 719468;
    // Adding 7 fixes a negative remainder, and adding 4 places day 0 (1970-01-01) on Thursday.
    // That gives 0 for Sunday through 6 for Saturday, the order of the locale's day names: days 0
    // gives index 4, "Thu".
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

DateTimeLocale DateTimeLocale::english() {
    return DateTimeLocale{
        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
         "November", "December"},
        "m/d/yyyy",
        "dddd, mmmm d, yyyy",
        "h:nn ampm",
        "h:nn:ss ampm",
        "/",
        ":",
        "AM",
        "PM",
    };
}

namespace {

// Only the text is upper-cased, so each prefix must be written in capitals. The slash in "AM/PM"
// compares unchanged.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (a != prefix[i]) return false;
    }
    return true;
}

// Holds references to the date and the locale, so both must outlive it. take() moves the result
// out.
class Expander {
public:
    Expander(const DateTime& when, const DateTimeLocale& locale) : when_(when), locale_(locale) {}

    // Nested formats (ddddd, t, c ...) are expanded one level deep only, so a locale format
    // that names itself cannot recurse.
    void append(std::string_view format, int level) {
        // Two levels down nothing is appended. A "c" inside the locale's short date format would
        // add no text at all.
        if (level >= 2) return;
        char lastToken = ' ';
        // clock12 stays true for the rest of this call once any am/pm was found, so later h runs
        // use the 12-hour clock too.
        bool clock12 = false;
        size_t i = 0;
        while (i < format.size()) {
            const char starter = format[i++];
            // starter is the literal character to copy back, while token is its capital used for
            // the switch.
            char token = (starter >= 'a' && starter <= 'z') ? static_cast<char>(starter - 32) : starter;
            if (token >= 'A' && token <= 'Z') {
                // lastToken ignores non-letters, so in "h:mm" the m still means minutes. In "h d
                // m" the m means the month.
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            // A run is made of the same character exactly, so "Dd" is two single d's.
            auto runLength = [&] {
                const size_t begin = i;
                while (i < format.size() && format[i] == starter) ++i;
                // The count includes the starter, and i ends past the run: "yyyy" gives 4.
                return static_cast<int>(i - begin + 1);
            };
            switch (token) {
                case 'Y': {
                    const int count = runLength();
                    // For the year 2024, "y" and "yy" give "24", and three or more y's give
                    // "2024".
                    if (count <= 2) number(when_.year % 100, 2);
                    else number(when_.year, 4);
                    break;
                }
                case 'M': {
                    const int count = runLength();
                    // For July, "m" gives "7", "mm" gives "07", "mmm" the short name and more m's
                    // the long name.
                    if (count <= 2) number(when_.month, count);
                    else if (count == 3) out_ += monthName(locale_.shortMonthNames);
                    else out_ += monthName(locale_.longMonthNames);
                    break;
                }
                case 'D': {
                    const int count = runLength();
                    if (count <= 2) number(when_.day, count);
                    else if (count == 3) out_ += locale_.shortDayNames[when_.dayOfWeek()];
                    else if (count == 4) out_ += locale_.longDayNames[when_.dayOfWeek()];
                    else if (count == 5) append(locale_.shortDateFormat, level + 1);
                    else append(locale_.longDateFormat, level + 1);
                    break;
                }
                case 'H': {
                    const int count = runLength();
                    // Looks ahead only from after this h run. Then hour 13 prints 1, hour 0 prints
                    // 12, and hour 12 stays 12.
                    if (!clock12) clock12 = amPmFollows(format.substr(i));
                    int hour = when_.hour;
                    if (clock12) {
                        if (hour == 0) hour = 12;
                        else if (hour > 12) hour -= 12;
                    }
                    // More than two h's still pad to two digits.
                    number(hour, std::min(count, 2));
                    break;
                }
                case 'N':
                    number(when_.minute, std::min(runLength(), 2));
                    break;
                case 'S':
                    number(when_.second, std::min(runLength(), 2));
                    break;
                case 'Z':
                    // "zzz" for 7 ms gives "007".
                    number(when_.millisecond, std::min(runLength(), 3));
                    break;
                case 'T':
                    // A single t takes the short time format; two or more take the long one.
                    append(runLength() == 1 ? locale_.shortTimeFormat : locale_.longTimeFormat, level + 1);
                    break;
                case 'C':
                    // The c run is consumed whatever its length. With the English locale,
                    // 2024-03-05 00:00:00 gives "3/5/2024", and at 14:05:09 it gives "3/5/2024
                    // 2:05:09 PM".
                    runLength();
                    append(locale_.shortDateFormat, level + 1);
                    if (when_.hour != 0 || when_.minute != 0 || when_.second != 0) {
                        out_ += ' ';
                        append(locale_.longTimeFormat, level + 1);
                    }
                    break;
                case 'A': {
                    // rest begins at the a itself. The pattern's own case is copied, so "am/pm" at
                    // 15:00 writes "pm". i then skips the rest of the matched word.
                    const std::string_view rest = format.substr(i - 1);
                    const bool afternoon = when_.hour >= 12;
                    if (startsWithIgnoringCase(rest, "AM/PM")) {
                        out_ += rest.substr(afternoon ? 3 : 0, 2);
                        i += 4;
                        clock12 = true;
                    } else if (startsWithIgnoringCase(rest, "A/P")) {
                        out_ += rest.substr(afternoon ? 2 : 0, 1);
                        i += 2;
                        clock12 = true;
                    } else if (startsWithIgnoringCase(rest, "AMPM")) {
                        out_ += afternoon ? locale_.pmDesignator : locale_.amDesignator;
                        i += 3;
                        clock12 = true;
                    } else {
                        // An a that starts none of the three forms prints as itself.
                        out_ += starter;
                    }
                    break;
                }
                case '/':
                    out_ += locale_.dateSeparator;
                    break;
                case ':':
                    out_ += locale_.timeSeparator;
                    break;
                // A backslash writes a literal '/', whereas '/' writes the locale's date
                // separator.
                case '\\':
                    out_ += '/';
                    break;
                case '\'':
                case '"': {
                    // Quoted text is copied without its quotes. A quote that is never closed runs
                    // to the end of the pattern.
                    const size_t close = format.find(starter, i);
                    const size_t end = close == std::string_view::npos ? format.size() : close;
                    out_ += format.substr(i, end - i);
                    i = close == std::string_view::npos ? end : end + 1;
                    break;
                }
                default:
                    out_ += starter;
                    break;
            }
        }
    }

    std::string take() { return std::move(out_); }

private:
    // An h is on the 12-hour clock when, before the next h, the first unquoted "a" starts
    // am/pm, a/p or ampm.
    static bool amPmFollows(std::string_view rest) {
        bool quoted = false;
        for (size_t p = 0; p < rest.size(); ++p) {
            const char ch = rest[p];
            // In this look-ahead, either quote character toggles the quoted state.
            if (ch == '\'' || ch == '"') {
                quoted = !quoted;
            } else if ((ch == 'a' || ch == 'A') && !quoted) {
                const std::string_view from = rest.substr(p);
                return startsWithIgnoringCase(from, "AM/PM") || startsWithIgnoringCase(from, "A/P") ||
                       startsWithIgnoringCase(from, "AMPM");
            } else if (ch == 'h' || ch == 'H') {
                return false;
            }
        }
        return false;
    }

    const std::string& monthName(const std::array<std::string, 12>& names) const {
        // Clamping keeps a month outside 1-12 inside the 12-name array.
        return names[std::clamp(when_.month, 1, 12) - 1];
    }

    void number(int value, int minDigits) {
        char buffer[16];
        // Pads with zeros to at least minDigits but never cuts: number(7, 2) gives "07", and year
        // 12345 with 4 stays "12345".
        std::snprintf(buffer, sizeof buffer, "%0*d", minDigits, value);
        out_ += buffer;
    }

    const DateTime& when_;
    const DateTimeLocale& locale_;
    std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view pattern, const DateTime& when, const DateTimeLocale& locale) {
    Expander expander(when, locale);
    expander.append(pattern.empty() ? std::string_view("c") : pattern, 0);
    return expander.take();
}

}  // namespace pictavo
