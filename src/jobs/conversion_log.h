#pragma once

#include "common/clock.h"
#include "common/locks.h"
#include "common/ui_host.h"

#include <cstddef>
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
///
/// Several processes (the watch service, a command-line run, a desktop run) share the files, so a
/// save adds this process's new lines to what the file holds under a lock instead of replacing it
/// with one process's memory. Only error.log is started afresh by the first save of a batch, and
/// only while no other living process has logged into the same folder.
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
    /// Appends to the day log and the log view; saves nothing. The first line of a new day saves
    /// the lines of the day before into that day's file and starts the new day's list empty.
    void LogLine(const std::string& text);
    /// Records the message in the error list, logs it with the time and saves both files.
    void LogError(const std::string& message);
    /// Adds the lines not saved yet to the day log file and error.log.
    void SaveLogs();

    /// Today's lines: those read at start-up and those logged since.
    const std::vector<std::string>& DayLog() const { return dayLog_; }
    const std::vector<std::string>& ErrorList() const { return errorList_; }
    void ClearErrorList();
    void setView(LogView* view) { view_ = view; }
    /// From here on, once pump says the program is ending, a save waits for another process's hold
    /// on the log files only a short while more, then gives up with its error box.
    void obeyStopRequests(const MessagePump& pump) { stopSource_ = &pump; }
    /// The line layout of a success: time, eight spaces, the text.
    std::string timeStamped(const std::string& text, int spaces) const;

private:
    void startDay(const std::string& path);
    void announcePresence();
    bool othersKeepLogs();
    void saveDayLog();
    void saveErrorLog();
    FileLock lockFor(const char* name, FileLock::Mode mode) const;

    std::string folder_;
    const bool& createLogFile_;
    const Clock& clock_;
    UserPrompt& prompt_;
    LogView* view_;
    const MessagePump* stopSource_ = nullptr;
    mutable bool stopGraceUsed_ = false;
    /// Held shared from the first line logged: how another process learns that it is not alone.
    FileLock presence_;
    bool presenceRefused_ = false;
    std::string dayPath_;
    std::vector<std::string> dayLog_;
    std::size_t daySaved_ = 0;
    /// The day's file may be left from an earlier month: checked at its first save.
    bool monthRuleDue_ = false;
    std::vector<std::string> errorList_;
    std::size_t errorsSaved_ = 0;
    bool errorLogFresh_ = true;
};

}  // namespace pictavo::jobs
