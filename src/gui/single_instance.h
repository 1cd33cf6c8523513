#pragma once

#include "gui/desktop_program.h"

#include <string>

namespace pictavo::gui {

/// The switch that starts a desktop program of its own beside one that runs already.
inline constexpr const char* NewInstanceSwitch = "--new-instance";

/// A desktop start when the user's desktop program may run already: true when one answers on
/// socketPath, which then shows its window (an interactive start) or stays behind its tray icon
/// ("/min"); this start then ends with exit code 0 and says why on standard error. False when
/// none answers: this start is the first.
bool handOverToRunningProgram(const std::string& socketPath, DesktopStart start);

}  // namespace pictavo::gui
