#pragma once

#include "engine/automation.h"

#include <string>
#include <vector>

namespace pictavo::app {

/// The whole program: --help, --version, then the mode the arguments ask for. Without arguments
/// on a desktop the main window; without a display that run says so on standard error.
int programMain(int argc, char** argv, const automation::ServerRegistry& registry);

}  // namespace pictavo::app
