#pragma once

#include "common/clock.h"

#include <ctime>

namespace pictavo::test {

/// A clock stopped at a local date and time.
class FixedClock : public Clock {
public:
    FixedClock(int year, int month, int day, int hour, int minute, int second) { set(year, month, day, hour, minute, second); }
    void set(int year, int month, int day, int hour, int minute, int second) {
        now_ = localTimePoint(year, month, day, hour, minute, second);
    }
    TimePoint now() const override { return now_; }

    /// The moment of a local date and time.
    static TimePoint localTimePoint(int year, int month, int day, int hour, int minute, int second) {
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_sec = second;
        parts.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&parts));
    }

private:
    TimePoint now_;
};

}  // namespace pictavo::test
