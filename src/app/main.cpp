#include "common/version.h"

#include <cstdio>

int main() {
    std::printf("%s%s\n", pictavo::ProgramName, pictavo::VersionText);
    return 0;
}
