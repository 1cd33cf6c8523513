#pragma once

#include "engine/window_system.h"

#include <string>
#include <vector>

namespace pictavo::engine {

/// Plays a small macro on a window: "edit#N=text", "button#N", "button(caption)",
/// "delay(ms)", and "[..." lines that are skipped.
class TMUMacro {
public:
    explicit TMUMacro(WindowSystem& windows) : windows_(windows) {}

    /// The lines of the macro being played.
    std::vector<std::string> Commands;

    /// Empty on success, else "Can not process No.<n> line macro:<line>, the window found is not right!"
    /// for the first line that fails; playing stops there.
    std::string Play(WindowId window, const std::string& macroText);

private:
    WindowSystem& windows_;
};

}  // namespace pictavo::engine
