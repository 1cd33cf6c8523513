#pragma once

#include "common/translate.h"
#include "jobs/manual_list.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::jobs {

/// The manual list's rows between two runs, beside watcher.ini in the state folder.
inline constexpr std::string_view ManualListFileName = "manual-list.ini";

/// Said in the log when the file held something that could not be read back.
inline constexpr std::string_view ManualListDamagedText =
    N_("The manual list file %s could not be read whole (line %s); the rows it held whole are back, "
       "and the file as it was is kept as %s");

/// The file's text: a header line, then per row a "[row]" line and "key=value" lines. A value's
/// backslashes and line breaks are written as "\\", "\n" and "\r", so a mask may hold a line break.
std::string ManualListText(const std::vector<ManualListRow>& rows);

struct ManualListRead {
    std::vector<ManualListRow> rows;
    /// The first line (counted from 1) that could not be read; 0 when every line was read.
    std::size_t damagedLine = 0;
};

/// The rows of a text ManualListText wrote. A row with a line that cannot be read is left out, the
/// others come back; keys this version does not know are passed over.
ManualListRead ParseManualListText(std::string_view text);

/// Replaces the file at once (writeFileAtomically). Throws std::system_error when it cannot.
void SaveManualList(const std::string& path, const std::vector<ManualListRow>& rows);

/// The rows of the file; none when it does not exist. A damaged file gives what it held whole, is
/// copied beside itself as "<path>.broken" and is told through damaged with its message.
std::vector<ManualListRow> LoadManualList(const std::string& path,
                                          const std::function<void(const std::string& message)>& damaged);

}  // namespace pictavo::jobs
