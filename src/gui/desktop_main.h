#pragma once

#include "engine/automation.h"

#include <string>
#include <vector>

namespace pictavo::gui {

/// How the window starts: shown (no argument), or behind the tray icon ("/min" alone).
enum class DesktopStart { Interactive, TrayOnly };

/// The program on a desktop: the main window until it closes, SIGTERM, SIGINT or the end of the
/// desktop session. Returns the exit code (the recorded errors, at most 255).
int desktopMain(int argc, char** argv, const automation::ServerRegistry& registry,
                DesktopStart start = DesktopStart::Interactive);

}  // namespace pictavo::gui
