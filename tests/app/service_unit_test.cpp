#include "common/text_file.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace pictavo::app {
namespace {

std::string unitValue(const std::string& key) {
    for (const std::string& line : splitLines(readTextFile(PICTAVO_SOURCE_DIR "/resources/pictavo-watch.service.in")))
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

// The exit code counts errors: systemd must take a stop after errors for a clean stop, not a failure.
TEST(ServiceUnit, EveryErrorCountIsACleanStop) {
    std::istringstream listed(unitValue("SuccessExitStatus"));
    int expected = 1, code = 0;
    while (listed >> code) EXPECT_EQ(code, expected++);
    EXPECT_EQ(expected, 256);
    // ExecStart names the installed program: checked on an install (install_test.cpp).
    EXPECT_EQ(unitValue("Restart"), "on-failure");
}

}  // namespace
}  // namespace pictavo::app
