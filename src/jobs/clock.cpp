/*
 * Splits a system_clock time point into local calendar parts and formats it as a time of day.
 */
#include "jobs/clock.h"

#include <cstdio>

namespace pictavo::jobs {

std::tm localTime(TimePoint t) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    // POSIX localtime_r fills the caller's struct instead of a shared static one, so callers on
    // different threads do not overwrite each other.
    localtime_r(&seconds, &parts);
    return parts;
}

DateTime dateTimeOf(TimePoint t) {
    std::tm parts = localTime(t);
    DateTime when;
    // The tm fields count years from 1900 and months from 0, so both are shifted to their everyday
    // values.
    when.year = parts.tm_year + 1900;
    when.month = parts.tm_mon + 1;
    when.day = parts.tm_mday;
    when.hour = parts.tm_hour;
    when.minute = parts.tm_min;
    when.second = parts.tm_sec;
    auto sinceEpoch = t.time_since_epoch();
    // The millisecond part after the whole second: 12.345 s gives 345; floor keeps times before
    // the epoch in 0 to 999, so -0.3 s gives 700.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch));
    when.millisecond = static_cast<int>(ms.count());
    return when;
}

std::string timeOfDayText(TimePoint t) {
    std::tm parts = localTime(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

}  // namespace pictavo::jobs
