#pragma once

namespace pictavo {

/// Shown after the program name, leading blank included.
inline constexpr const char* VersionText = " 3.0 Build130220";
inline constexpr const char* ProgramName = "Pictavo";

}  // namespace pictavo
