#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace pictavo {

using TimePoint = std::chrono::system_clock::time_point;

/// The source of "now", so that names and log lines can be tested with a fixed date and time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

/// The broken-down local time of a time point.
std::tm localTime(TimePoint t);
/// The local time as "hh:nn:ss", the time of every log and result line.
std::string timeOfDayText(TimePoint t);

}  // namespace pictavo
