#pragma once

// The one-line record of the latest conversion that lies in each export folder.

#include "common/translate.h"

#include <string>

namespace pictavo::engine {

// The original program's wording, kept: catalogs and readers of result files match these very texts.
inline constexpr const char* ResultSuccessLine = N_("%s        successfully convert %s to %s");
inline constexpr const char* ResultFailureLine = N_("%s        can not convert %s to %s, Error Reason is %s");

/// The result file of a conversion: the export folder, then the destination's name with ".log".
std::string ResultFilePath(const std::string& destination);

/// Replaces the result file of destination with line. Nothing is written when the file cannot
/// be created (no export folder yet); returns the system's message when writing it fails, else
/// an empty text.
std::string WriteResultLine(const std::string& destination, const std::string& line);

}  // namespace pictavo::engine
