#include "jobs/conversion_log.h"

#include "common/atomic_file.h"
#include "common/text_file.h"
#include "common/version.h"

#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::jobs {

ConversionLog::ConversionLog(std::string folder, const bool& createLogFile, const Clock& clock,
                             UserPrompt& prompt, LogView* view)
    : folder_(std::move(folder)), createLogFile_(createLogFile), clock_(clock), prompt_(prompt), view_(view) {}

std::string ConversionLog::DayLogPath() const {
    char day[8];
    std::snprintf(day, sizeof day, "%02d", localTime(clock_.now()).tm_mday);
    return folder_ + day + ".log";
}

void ConversionLog::LoadDayLog() {
    dayLog_.clear();
    std::string path = DayLogPath();
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) return;
    std::tm changed = localTime(std::chrono::system_clock::from_time_t(info.st_mtime));
    // Only the month is compared: a file of the same day and month a year ago is appended to.
    if (changed.tm_mon != localTime(clock_.now()).tm_mon) {
        unlink(path.c_str());
        return;
    }
    try {
        dayLog_ = readLines(path);
    } catch (const std::exception&) {
        // An unreadable day log must not stop the program; today's lines start afresh.
    }
}

std::string ConversionLog::timeStamped(const std::string& text, int spaces) const {
    return timeOfDayText(clock_.now()) + std::string(static_cast<size_t>(spaces), ' ') + text;
}

void ConversionLog::LogLine(const std::string& text) {
    dayLog_.push_back(text);
    if (view_) view_->appendLogLine(text);
}

void ConversionLog::LogError(const std::string& message) {
    errorList_.push_back(message);
    LogLine(timeStamped(message, 3));
    SaveLogs();
}

void ConversionLog::SaveLogs() {
    if (!createLogFile_) return;
    if (!errorList_.empty()) {
        try {
            writeFileAtomically(ErrorLogPath(), joinCrLf(errorList_));
        } catch (const std::exception& e) {
            prompt_.showMessage(ProgramName, "Error, reason is " + std::string(e.what()), MessageIcon::None);
        }
    }
    try {
        writeFileAtomically(DayLogPath(), joinCrLf(dayLog_));
    } catch (const std::exception& e) {
        prompt_.showMessage(ProgramName, "Error, reason is " + std::string(e.what()), MessageIcon::None);
    }
}

}  // namespace pictavo::jobs
