#pragma once

#include <string>
#include <string_view>

namespace pictavo {

/// Replaces the file's content so that a reader, or a crash, sees either the old or the new
/// content, never a part: the text goes to a temporary file in the same folder, is synced and
/// renamed over the target. An existing target keeps its permission bits; a path that is a
/// symbolic link stays one, and its target gets the content. Throws
/// std::system_error ("Cannot write "<path>": <reason>") and leaves the target untouched on failure.
void writeFileAtomically(const std::string& path, std::string_view content);

}  // namespace pictavo
