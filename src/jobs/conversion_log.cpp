#include "jobs/conversion_log.h"

#include "common/translate.h"
#include "common/atomic_file.h"
#include "common/text_file.h"
#include "common/version.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <exception>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::jobs {

namespace {

/// Saves of every process that logs into the folder take turns under this lock.
constexpr const char* SaveLockName = ".logs.lock";
/// Every log holds this one shared while it lives.
constexpr const char* PresenceLockName = ".logs-users.lock";
/// How long a save still waits for its turn once the program is ending: enough for another
/// process's save, too short for a stopped or hung one to hold the shutdown.
constexpr std::chrono::seconds StopGrace{2};

/// The file's lines; none when it does not exist. Throws std::system_error for another failure,
/// so that a file we could not read is never replaced by our lines alone.
std::vector<std::string> linesOf(const std::string& path) {
    try {
        return readLines(path);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory) return {};
        throw;
    }
}

void appendLines(const std::string& path, const std::vector<std::string>& lines, std::size_t from) {
    std::vector<std::string> all = linesOf(path);
    all.insert(all.end(), lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    writeFileAtomically(path, joinCrLf(all));
}

}  // namespace

ConversionLog::ConversionLog(std::string folder, const bool& createLogFile, const Clock& clock,
                             UserPrompt& prompt, LogView* view)
    : folder_(std::move(folder)), createLogFile_(createLogFile), clock_(clock), prompt_(prompt), view_(view) {
    dayPath_ = DayLogPath();
}

FileLock ConversionLog::lockFor(const char* name, FileLock::Mode mode) const {
    if (!stopSource_) return FileLock::acquire(folder_ + name, mode);
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;
    return FileLock::acquire(folder_ + name, mode, [&] {
        if (!stopSource_->shuttingDown()) return false;
        const auto now = std::chrono::steady_clock::now();
        // One grace per run: the saves after a refused one would only wait for the same holder.
        if (!giveUpAt) giveUpAt = stopGraceUsed_ ? now : now + StopGrace;
        return stopGraceUsed_ = now >= *giveUpAt;
    });
}

void ConversionLog::announcePresence() {
    if (presence_.held() || presenceRefused_) return;
    try {
        presence_ = lockFor(PresenceLockName, FileLock::Mode::Shared);
    } catch (const std::exception&) {
        // A folder we cannot lock in cannot be written either; the save reports that.
        presenceRefused_ = true;
    }
}

std::string ConversionLog::DayLogPath() const {
    char day[8];
    std::snprintf(day, sizeof day, "%02d", localTime(clock_.now()).tm_mday);
    return folder_ + day + ".log";
}

void ConversionLog::LoadDayLog() {
    startDay(DayLogPath());
    struct stat info{};
    if (stat(dayPath_.c_str(), &info) != 0) return;
    std::tm changed = localTime(std::chrono::system_clock::from_time_t(info.st_mtime));
    // Only the month is compared: a file of the same day and month a year ago is appended to.
    if (changed.tm_mon != localTime(clock_.now()).tm_mon) {
        unlink(dayPath_.c_str());
        return;
    }
    monthRuleDue_ = false;
    try {
        dayLog_ = readLines(dayPath_);
    } catch (const std::exception&) {
        // An unreadable day log must not stop the program; today's lines start afresh.
    }
    daySaved_ = dayLog_.size();
}

void ConversionLog::startDay(const std::string& path) {
    dayPath_ = path;
    dayLog_.clear();
    daySaved_ = 0;
    monthRuleDue_ = true;
}

std::string ConversionLog::timeStamped(const std::string& text, int spaces) const {
    return timeOfDayText(clock_.now()) + std::string(static_cast<size_t>(spaces), ' ') + text;
}

void ConversionLog::LogLine(const std::string& text) {
    if (std::string today = DayLogPath(); today != dayPath_) {
        // Yesterday's lines stay in yesterday's file; a service running for weeks holds one day.
        SaveLogs();
        startDay(today);
    }
    // From its first line on, this log has lines in the files that others must leave alone.
    if (createLogFile_) announcePresence();
    dayLog_.push_back(text);
    if (view_) view_->appendLogLine(text);
}

void ConversionLog::LogError(const std::string& message) {
    errorList_.push_back(message);
    LogLine(timeStamped(message, 3));
    SaveLogs();
}

void ConversionLog::ClearErrorList() {
    errorList_.clear();
    errorsSaved_ = 0;
    errorLogFresh_ = true;
}

bool ConversionLog::othersKeepLogs() { return presence_.held() && presence_.sharedWithOthers(); }

void ConversionLog::saveErrorLog() {
    if (errorList_.empty() || errorsSaved_ == errorList_.size()) return;
    try {
        // The first save of a batch replaces the errors of runs that have ended; the lines of a
        // process still running stay.
        if (errorLogFresh_ && !othersKeepLogs()) writeFileAtomically(ErrorLogPath(), joinCrLf(errorList_));
        else appendLines(ErrorLogPath(), errorList_, errorsSaved_);
        errorsSaved_ = errorList_.size();
        errorLogFresh_ = false;
    } catch (const std::exception& e) {
        prompt_.showMessage(ProgramName, common::fillText(common::Tr("Error, reason is %s"), {e.what()}), MessageIcon::None);
    }
}

void ConversionLog::saveDayLog() {
    if (daySaved_ == dayLog_.size()) return;
    try {
        bool stale = false;
        if (monthRuleDue_) {
            struct stat info {};
            stale = ::stat(dayPath_.c_str(), &info) == 0 &&
                    localTime(std::chrono::system_clock::from_time_t(info.st_mtime)).tm_mon !=
                        localTime(clock_.now()).tm_mon;
        }
        if (stale) writeFileAtomically(dayPath_, joinCrLf({dayLog_.begin() + static_cast<std::ptrdiff_t>(daySaved_),
                                                             dayLog_.end()}));
        else appendLines(dayPath_, dayLog_, daySaved_);
        daySaved_ = dayLog_.size();
        monthRuleDue_ = false;
    } catch (const std::exception& e) {
        prompt_.showMessage(ProgramName, common::fillText(common::Tr("Error, reason is %s"), {e.what()}), MessageIcon::None);
    }
}

void ConversionLog::SaveLogs() {
    if (!createLogFile_) return;
    FileLock turn;
    try {
        turn = lockFor(SaveLockName, FileLock::Mode::Exclusive);
    } catch (const std::exception& e) {
        // Without the lock every file would fail the same way: one box per file, as for a write.
        if (!errorList_.empty() && errorsSaved_ < errorList_.size())
            prompt_.showMessage(ProgramName, common::fillText(common::Tr("Error, reason is %s"), {e.what()}), MessageIcon::None);
        if (daySaved_ < dayLog_.size())
            prompt_.showMessage(ProgramName, common::fillText(common::Tr("Error, reason is %s"), {e.what()}), MessageIcon::None);
        return;
    }
    saveErrorLog();
    saveDayLog();
}

}  // namespace pictavo::jobs
