#include "app/run_mode.h"

#include <gtest/gtest.h>

namespace pictavo::app {
namespace {

TEST(RunMode, DecidedFromTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        RunMode mode;
        int effective;
        bool tray;
    };
    const Case cases[] = {
        {{}, RunMode::Interactive, 0, true},
        {{"/min"}, RunMode::TrayOnly, 0, true},
        {{"/min", "/min"}, RunMode::TrayOnly, 0, true},
        {{"deck.ppt"}, RunMode::CommandLine, 1, false},
        {{"/min", "deck.ppt"}, RunMode::CommandLine, 1, false},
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

}  // namespace
}  // namespace pictavo::app
