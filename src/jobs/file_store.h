#pragma once

#include <string>
#include <vector>

namespace pictavo::jobs {

/// The lines of a text file; CR, LF and CR LF all end a line. Throws std::system_error.
std::vector<std::string> readLines(const std::string& path);
/// The lines joined, each ended by CR LF.
std::string joinCrLf(const std::vector<std::string>& lines);

}  // namespace pictavo::jobs
