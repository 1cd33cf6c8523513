#pragma once

#include <string>
#include <vector>

namespace pictavo::app {

enum class RunMode { Interactive, TrayOnly, CommandLine, AutomationStart };

/// The mode an argument list asks for, and the count of arguments other than "/min" and "-Embedding".
struct RunModeDecision {
    RunMode mode = RunMode::Interactive;
    int effectiveCount = 0;
    bool trayIcon = false;
};
RunModeDecision decideRunMode(const std::vector<std::string>& arguments);

/// Removes every argument that is exactly word; true when there was one. For the switches of our
/// own that no mode counts as an argument.
bool takeSwitch(std::vector<std::string>& arguments, const std::string& word);

}  // namespace pictavo::app
