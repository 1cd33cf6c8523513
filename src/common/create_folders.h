#pragma once

#include <string>
#include <sys/types.h>

namespace pictavo {

/// Creates every missing level of the folder, top down. An existing folder is not an error.
/// Throws std::system_error naming the folder that could not be made; an empty path is an error too.
void createFolders(const std::string& folder, mode_t mode = 0777);

/// The path names a folder (a link to one counts).
bool isFolder(const std::string& path);

}  // namespace pictavo
