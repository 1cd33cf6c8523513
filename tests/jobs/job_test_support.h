#pragma once

#include "common/ui_host.h"
#include "jobs/clock.h"

#include <ctime>
#include <string>
#include <vector>

namespace pictavo::test {

/// A clock stopped at a local date and time.
class FixedClock : public jobs::Clock {
public:
    FixedClock(int year, int month, int day, int hour, int minute, int second) { set(year, month, day, hour, minute, second); }
    void set(int year, int month, int day, int hour, int minute, int second) {
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_sec = second;
        parts.tm_isdst = -1;
        now_ = std::chrono::system_clock::from_time_t(std::mktime(&parts));
    }
    jobs::TimePoint now() const override { return now_; }

private:
    jobs::TimePoint now_;
};

/// Records every message box and answers questions with a preset answer.
class RecordingPrompt : public UserPrompt {
public:
    struct Box {
        std::string caption;
        std::string text;
    };
    void showMessage(const std::string& caption, const std::string& text, MessageIcon) override {
        boxes.push_back({caption, text});
    }
    bool askYesNo(const std::string& caption, const std::string& text, bool) override {
        boxes.push_back({caption, text});
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<Box> boxes;
    std::vector<bool> answers;
};

}  // namespace pictavo::test
