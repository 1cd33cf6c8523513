#pragma once

#include "common/subprocess.h"
#include "common/unique_fd.h"

#include <chrono>
#include <memory>
#include <optional>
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

    int pid() const { return launcher_.pid(); }
    /// Reaps the process when it has ended; true once it has.
    bool hasEnded();
    /// The exit status text of an ended process ("exit status 1", "signal 9").
    const std::string& endText() const { return launcher_.endText(); }
    /// Waits up to grace for the process to end, then kills its group; always reaps it.
    void end(std::chrono::milliseconds grace);

private:
    explicit OfficeProcess(Subprocess launcher) : launcher_(std::move(launcher)) {}
    /// Once the launcher is reaped: ends what is left of its group and the guard.
    void endGroup();

    Subprocess launcher_;
    bool groupEnded_ = false;
    /// Our end of the guard's pipe; when it closes, the guard ends the office's group.
    UniqueFd guardPipe_;
    std::optional<Subprocess> guard_;
};

}  // namespace pictavo::office
