/*
 * Converts time points to broken-down local time with the reentrant localtime_r, and to
 * zero-padded "hh:nn:ss" text such as "09:05:00".
 */
#include "common/clock.h"

#include <cstdio>

namespace pictavo {

std::tm localTime(TimePoint t) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

std::string timeOfDayText(TimePoint t) {
    std::tm parts = localTime(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

}  // namespace pictavo
