/*
 * Table-driven tests of how the argument list picks a run mode. decideRunMode returns the mode,
 * the count of arguments that take effect and whether a tray icon is shown. takeSwitch first
 * strips every copy of a switch from the list, and only the remaining arguments decide the mode.
 * Switches match only in their exact case: "/MIN" and "--New-Instance" count as ordinary
 * arguments.
 */
#include "app/run_mode.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo::app {
namespace {

TEST(RunMode, DecidedFromTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        RunMode mode;
        int effective;
        bool tray;
    };
    // A deck after "/min" turns the run into CommandLine but keeps the tray icon. A deck after
    // "-Embedding" still counts as effective while the mode stays AutomationStart.
    const Case cases[] = {
        {{}, RunMode::Interactive, 0, true},
        {{"/min"}, RunMode::TrayOnly, 0, true},
        {{"/min", "/min"}, RunMode::TrayOnly, 0, true},
        {{"deck.ppt"}, RunMode::CommandLine, 1, false},
        {{"/min", "deck.ppt"}, RunMode::CommandLine, 1, true},
        {{"/MIN"}, RunMode::CommandLine, 1, false},
        {{"-Embedding"}, RunMode::AutomationStart, 0, false},
        {{"-Embedding", "deck.ppt"}, RunMode::AutomationStart, 1, false},
    };
    for (const auto& c : cases) {
        RunModeDecision d = decideRunMode(c.arguments);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.effectiveCount, c.effective);
        EXPECT_EQ(d.trayIcon, c.tray);
    }
}

TEST(RunMode, NewInstanceIsTakenOutBeforeTheModeIsDecided) {
    struct Case {
        std::vector<std::string> arguments;
        bool taken;
        RunMode mode;
    };
    const Case cases[] = {
        {{"--new-instance"}, true, RunMode::Interactive},
        {{"/min", "--new-instance"}, true, RunMode::TrayOnly},
        {{"--new-instance", "deck.ppt", "--new-instance"}, true, RunMode::CommandLine},
        {{"deck.ppt"}, false, RunMode::CommandLine},
        {{"--New-Instance"}, false, RunMode::CommandLine},
    };
    // Taken by copy, because takeSwitch edits the argument list and the cases array is const.
    for (auto c : cases) {
        EXPECT_EQ(takeSwitch(c.arguments, "--new-instance"), c.taken);
        EXPECT_EQ(decideRunMode(c.arguments).mode, c.mode);
        // Every copy is gone, not only the first: the third case holds two.
        EXPECT_EQ(std::count(c.arguments.begin(), c.arguments.end(), "--new-instance"), 0);
    }
}

}  // namespace
}  // namespace pictavo::app
