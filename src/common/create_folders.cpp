/*
 * Makes a folder path one level at a time with mkdir, then uses stat to check that the full path
 * is a folder. isFolder does only that stat check.
 */
#include "common/create_folders.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace pictavo {

void createFolders(const std::string& folder, mode_t mode) {
    if (folder.empty()) throw std::system_error(ENOENT, std::generic_category(), "Cannot create folder \"\"");
    std::string::size_type pos = 0;
    for (;;) {
        // Searching from pos + 1 skips a leading slash. "/a/b" tries "/a" and then "/a/b", never
        // an empty level.
        pos = folder.find('/', pos + 1);
        std::string level = folder.substr(0, pos);
        // EEXIST is ignored even when the level is a file. A file in the middle makes the next
        // mkdir fail, and a file at the end is caught by the final stat.
        if (!level.empty() && ::mkdir(level.c_str(), mode) != 0 && errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(), "Cannot create folder \"" + level + "\"");
        }
        // A trailing slash stops the loop early: "a/b/" makes "a" and "a/b" only.
        if (pos == std::string::npos || pos + 1 >= folder.size()) break;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot create folder \"" + folder + "\"");
    if (!S_ISDIR(info.st_mode))
        throw std::system_error(ENOTDIR, std::generic_category(), "Cannot create folder \"" + folder + "\"");
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace pictavo
