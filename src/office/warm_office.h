#pragma once

// The office a user keeps warm on the well-known per-user pipe (the user unit starts one): asked
// whether it answers, and ended cleanly.

#include "office/impress_server.h"

#include <chrono>
#include <cstdio>

namespace pictavo::office {

/// Says on out whether an office answers on settings.userPipe, its version, its process id and
/// whether a run uses it. 0 when one answers, 1 when none does or it is not ours to use.
int printWarmOfficeStatus(const OfficeSettings& settings, std::FILE* out);

/// Ends the office on settings.userPipe through the office's own shutdown, after the run using it
/// (if any) has let it go or wait has passed; no run takes it meanwhile. 0 when it ended or none
/// answered, 1 when it is not ours to end.
int stopWarmOffice(const OfficeSettings& settings, std::chrono::milliseconds wait, std::FILE* out);

}  // namespace pictavo::office
