#include "support/fixtures.h"

#include <filesystem>

namespace pictavo::test {

std::string fixturesDir() {
    // PICTAVO_FIXTURES_DIR, the CMake cache variable of the same name.
    const std::string dir = PICTAVO_FIXTURES_DIR;
    if (dir.empty() || !std::filesystem::is_directory(dir)) return {};
    return dir.back() == '/' ? dir : dir + "/";
}

std::string testLocaleFolder() { return PICTAVO_TEST_LOCALE; }

}  // namespace pictavo::test
