#pragma once

#include "common/unique_fd.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pictavo::office {

/// One office process we started. It runs in a process group of its own, because the
/// launcher we start hands the real work to a child process that must end with it. A guard
/// process ends that group as soon as our process ends, however it ends (SIGKILL included).
class OfficeProcess {
public:
    /// Starts argv[0] (searched in PATH when it has no "/") with stdin from /dev/null,
    /// stdout/stderr appended to logFile and keepOpen (when >= 0) as its descriptor 3, so that a
    /// lock held there lasts as long as the office. Raises AutomationError saying why it cannot
    /// be started (not found, not runnable).
    static std::unique_ptr<OfficeProcess> start(const std::vector<std::string>& argv, const std::string& logFile,
                                                int keepOpen = -1);

    /// Ends the office when it still runs.
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    int pid() const { return pid_; }
    /// Reaps the process when it has ended; true once it has.
    bool hasEnded();
    /// The exit status text of an ended process ("exit status 1", "signal 9").
    const std::string& endText() const { return endText_; }
    /// Waits up to grace for the process to end, then kills its group; always reaps it.
    void end(std::chrono::milliseconds grace);

private:
    explicit OfficeProcess(int pid) : pid_(pid) {}
    bool reap(int options);

    int pid_;
    bool ended_ = false;
    std::string endText_;
    /// Our end of the guard's pipe; when it closes, the guard ends the office's group.
    UniqueFd guard_;
};

}  // namespace pictavo::office
