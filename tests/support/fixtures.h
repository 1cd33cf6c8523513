#pragma once

#include <string>

namespace pictavo::test {

/// Folder of the shared presentation fixtures, with a trailing "/"; empty when absent.
std::string fixturesDir();

/// The tests' own locale folder ("de" and "fr" catalogs of a few messages), with a trailing "/".
std::string testLocaleFolder();

/// Skips the current test when the shared fixtures are not present on this machine.
#define PICTAVO_REQUIRE_FIXTURES()                                                    \
    do {                                                                              \
        if (::pictavo::test::fixturesDir().empty()) GTEST_SKIP() << "no fixtures";    \
    } while (0)

}  // namespace pictavo::test
