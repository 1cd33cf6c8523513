#include "support/fixtures.h"

#include <cstdlib>
#include <filesystem>

namespace pictavo::test {

std::string fixturesDir() {
    const char* dir = std::getenv("PICTAVO_FIXTURES");
    if (!dir || !*dir || !std::filesystem::is_directory(dir)) return {};
    std::string result = dir;
    if (result.back() != '/') result += '/';
    return result;
}

}  // namespace pictavo::test
