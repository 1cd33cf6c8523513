#pragma once

#include "common/ui_host.h"

#include <atomic>
#include <cstdio>
#include <functional>

namespace pictavo {

/// A command-line run has no window messages; it only learns of a requested shutdown.
class ConsolePump : public MessagePump {
public:
    void processPendingMessages() override {}
    bool shuttingDown() const override { return shutdown_.load(); }
    void requestShutdown() { shutdown_ = true; }

private:
    std::atomic<bool> shutdown_{false};
};

/// A line kept at the bottom of a terminal (a progress line), taken away while others print.
class TerminalLine {
public:
    virtual ~TerminalLine() = default;
    /// Clears the line, runs print, and draws the line again.
    virtual void whilePrinting(const std::function<void()>& print) = 0;
};

/// Prints each box to a stream (standard error by default) with its caption in front and takes the default answer.
class ConsolePrompt : public UserPrompt {
public:
    explicit ConsolePrompt(std::FILE* out = stderr) : out_(out) {}
    /// The terminal's progress line, cleared while a box prints; none when null.
    TerminalLine* line = nullptr;
    void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;
    bool askYesNo(const std::string& caption, const std::string& text, bool defaultYes) override;

private:
    std::FILE* out_;
};

}  // namespace pictavo
