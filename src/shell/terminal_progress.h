#pragma once

// The line a command-line run keeps at the bottom of a terminal: "(i/n) name  [bar]  elapsed,
// estimated time left", updated in place and cleared while anything else is printed.

#include "common/console_ui.h"
#include "jobs/batch_progress.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pictavo::shell {

/// What the line shows, made into its text; a function of its own so that the layout is tested
/// without a terminal. columns: the terminal's width; the text is kept shorter than it, so that
/// it never wraps (a wrapped line could not be cleared).
std::string ProgressLineText(int number, int total, const std::string& name, std::chrono::seconds elapsed,
                             int finished, int columns);

class TerminalProgress final : public jobs::BatchProgress, public TerminalLine {
public:
    /// out must be a terminal; the line is redrawn once a second so that the times move.
    explicit TerminalProgress(std::FILE* out);
    /// Clears the line.
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void filesCounted(int total) override;
    void fileStarting(int number, const std::string& file) override;
    void fileFinished() override;
    void whilePrinting(const std::function<void()>& print) override;

    /// True when standard error is a terminal: cron, systemd and pipes get no line.
    static bool wantedOnStandardError();

private:
    void drawLocked();
    void clearLocked();

    std::FILE* out_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    bool shown_ = false;
    int total_ = 0;
    int number_ = 0;
    int finished_ = 0;
    std::string name_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::thread ticker_;
};

}  // namespace pictavo::shell
