#pragma once

#include "engine/automation.h"

#include <string>
#include <vector>

namespace pictavo::app {

/// The whole program: --help, --version, then the mode the arguments ask for. Modes that need the
/// desktop window, which this build does not have, tell so on standard error.
int programMain(const std::vector<std::string>& arguments, const automation::ServerRegistry& registry);

}  // namespace pictavo::app
