#pragma once

// Which office program runs: one rule for the presentation program's server and for the text
// converter, so both use the office the user configured.

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace pictavo::engine {

/// PICTAVO_SOFFICE when set, else the installed office's launcher when it exists, else "soffice"
/// to be looked up in PATH.
inline std::string ConfiguredOfficeProgram(const std::string& installed) {
    if (const char* chosen = std::getenv("PICTAVO_SOFFICE"); chosen && *chosen) return chosen;
    if (::access(installed.c_str(), X_OK) == 0) return installed;
    return "soffice";
}

}  // namespace pictavo::engine
