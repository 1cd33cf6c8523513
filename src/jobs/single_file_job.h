#pragma once

#include "jobs/job_environment.h"

#include <string>

namespace pictavo::jobs {

/// Converts one file, deletes the source when asked, and logs one success or error line.
bool ConvertOneFile(JobEnvironment& env, const std::string& source, const std::string& destination,
                    const std::string& formatCode, const std::string& options);

/// The rest of ConvertOneFile once the conversion has ended: deletes the source when asked and
/// logs the one line. Returns the final success.
bool FinishOneFile(JobEnvironment& env, const std::string& source, const std::string& destination, bool success,
                   std::string errorText);

/// Hands the image options to the engine and makes sure the presentation program runs.
bool PrepareConversion(JobEnvironment& env);

/// The engine's image settings for the image panel: percent sizes are negated.
engine::ImageSettings imageSettingsFor(const ImageOptions& image);

}  // namespace pictavo::jobs
