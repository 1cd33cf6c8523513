#pragma once

#include "common/ui_host.h"
#include "common/clock.h"

#include <string>
#include <vector>

namespace pictavo::jobs {

/// Where logged lines show: the log box of the tab that is showing, or standard output.
class LogView {
public:
    virtual ~LogView() = default;
    virtual void appendLogLine(const std::string& line) = 0;
};

/// The day log, the error list and their files in the state folder.
class ConversionLog {
public:
    /// folder: the state folder with its trailing "/"; createLogFile: the live "Create Log File" flag.
    ConversionLog(std::string folder, const bool& createLogFile, const Clock& clock, UserPrompt& prompt,
                  LogView* view = nullptr);

    /// The folder, the day of the month as two digits, ".log".
    std::string DayLogPath() const;
    std::string ErrorLogPath() const { return folder_ + "error.log"; }

    /// Reads today's day log file, or deletes it when it was last changed in another month.
    void LoadDayLog();
    /// Appends to the day log and the log view; saves nothing.
    void LogLine(const std::string& text);
    /// Records the message in the error list, logs it with the time and saves both files.
    void LogError(const std::string& message);
    void SaveLogs();

    const std::vector<std::string>& DayLog() const { return dayLog_; }
    const std::vector<std::string>& ErrorList() const { return errorList_; }
    void ClearErrorList() { errorList_.clear(); }
    void setView(LogView* view) { view_ = view; }
    /// The line layout of a success: time, eight spaces, the text.
    std::string timeStamped(const std::string& text, int spaces) const;

private:
    std::string folder_;
    const bool& createLogFile_;
    const Clock& clock_;
    UserPrompt& prompt_;
    LogView* view_;
    std::vector<std::string> dayLog_;
    std::vector<std::string> errorList_;
};

}  // namespace pictavo::jobs
