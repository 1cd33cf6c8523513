#pragma once

#include "engine/automation.h"
#include "gui/desktop_program.h"

#include <string>
#include <vector>

namespace pictavo::gui {

/// The program on a desktop: the main window until it closes, SIGTERM, SIGINT or the end of the
/// desktop session. files are added to the manual list once the window is up. Returns the exit
/// code (the recorded errors, at most 255).
/// Unless newInstance, a start without files while the user's desktop program runs hands over to
/// it (handOverToRunningProgram) and returns 0.
int desktopMain(int argc, char** argv, const automation::ServerRegistry& registry,
                DesktopStart start = DesktopStart::Interactive, const std::vector<std::string>& files = {},
                bool newInstance = false);

/// "pictavo --add FILE...": the files go to the desktop program of this user when one runs (exit
/// code 0), else a desktop program starts with them (only with a display).
int addFilesMain(int argc, char** argv, const automation::ServerRegistry& registry,
                 const std::vector<std::string>& files, bool haveDisplay);

}  // namespace pictavo::gui
