#pragma once

#include "jobs/option_state.h"

#include <string>

namespace pictavo::jobs {

/// The ConvertOptions block for the job options, closed by a final "\r\n".
std::string BuildConvertOptions(const JobOptions& options);

}  // namespace pictavo::jobs
