#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace pictavo {

/// A local calendar date and wall-clock time.
struct DateTime {
    int year = 1899;
    int month = 12;  // 1-12
    int day = 30;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    /// The local date and time of this moment, read once.
    static DateTime now();
    /// The local date and time of a moment, to the millisecond.
    static DateTime fromTimePoint(std::chrono::system_clock::time_point t);
    /// 0 = Sunday ... 6 = Saturday.
    int dayOfWeek() const;
};

/// The names and formats FormatDateTime takes from the user's locale. The four formats are in
/// FormatDateTime's own pattern language ("m/d/yyyy", "h:nn:ss ampm"), not strftime's.
struct DateTimeLocale {
    std::array<std::string, 7> shortDayNames;  // Sunday first
    std::array<std::string, 7> longDayNames;
    std::array<std::string, 12> shortMonthNames;
    std::array<std::string, 12> longMonthNames;
    std::string shortDateFormat;
    std::string longDateFormat;
    std::string shortTimeFormat;
    std::string longTimeFormat;
    std::string dateSeparator;
    std::string timeSeparator;
    std::string amDesignator;
    std::string pmDesignator;

    /// United States English names and formats, for a fixed, predictable result.
    static DateTimeLocale english();
};

/// Expands the date and time specifiers of a name pattern (d dd ddd dddd ddddd dddddd, m mm mmm
/// mmmm, yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, "/", ":", quoted text) by the
/// rules below, and turns an unquoted "\" into the folder separator "/".
/// Letters count in either case; "m" after an "h" (with no other letter between) means minutes;
/// an h is 12-hour when an am/pm, a/p or ampm follows it before the next h. Runs longer than the
/// table clamp (hhh is hh, zzzz is zzz, yyy is yyyy). An empty pattern means "c"; "c" leaves out
/// the time at exactly midnight. Every other character is copied.
std::string FormatDateTime(std::string_view pattern, const DateTime& when, const DateTimeLocale& locale);

}  // namespace pictavo
