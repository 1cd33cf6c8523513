/*
 * Turns an argument list into a run mode and strips exact-match switches from it.
 */
#include "app/run_mode.h"

#include <algorithm>

namespace pictavo::app {

RunModeDecision decideRunMode(const std::vector<std::string>& arguments) {
    RunModeDecision decision;
    int n = static_cast<int>(arguments.size());
    int embedding = static_cast<int>(std::count(arguments.begin(), arguments.end(), "-Embedding"));
    int minimised = static_cast<int>(std::count(arguments.begin(), arguments.end(), "/min"));
    decision.effectiveCount = n - embedding - minimised;
    decision.trayIcon = n == 0 || minimised > 0;
    // The checks run in order: any -Embedding wins, then an empty list gives the window, then
    // arguments that are all "/min" give the tray. For example, {"/min"} gives TrayOnly with
    // trayIcon true, and {"/min","a.ppt"} gives CommandLine with effectiveCount 1.
    if (embedding > 0) decision.mode = RunMode::AutomationStart;
    else if (n == 0) decision.mode = RunMode::Interactive;
    else if (decision.effectiveCount == 0) decision.mode = RunMode::TrayOnly;
    else decision.mode = RunMode::CommandLine;
    return decision;
}

bool takeSwitch(std::vector<std::string>& arguments, const std::string& word) {
    return std::erase(arguments, word) > 0;
}

}  // namespace pictavo::app
