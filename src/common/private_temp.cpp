#include "common/private_temp.h"

#include "common/paths.h"
#include "common/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pictavo {

namespace {

[[noreturn]] void refuse(int error, const std::string& folder, const std::string& why) {
    throw std::system_error(error, std::generic_category(), "Cannot use temporary folder \"" + folder + "\"" + why);
}

}  // namespace

std::string systemTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && paths::isAbsolute(tmp)) return paths::withTrailingSeparator(tmp);
    return "/tmp/";
}

std::string privateTempFolder(const std::string& name) {
    const std::string folder = systemTempFolder() + name;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        refuse(EINVAL, folder, " (not a plain name)");
    if (::mkdir(folder.c_str(), 0700) == 0) return folder + "/";
    if (errno != EEXIST) refuse(errno, folder, "");

    // Someone may have planted the name first; only an own, real folder is safe to use.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        int error = errno;
        struct stat link {};
        if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            refuse(ELOOP, folder, " (it is a symbolic link)");
        refuse(error, folder, "");
    }
    struct stat info {};
    int error = ::fstat(fd.get(), &info) == 0 ? 0 : errno;
    if (!error && info.st_uid != ::geteuid()) refuse(EPERM, folder, " (it belongs to another user)");
    if (!error && (info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) error = errno;
    if (error) refuse(error, folder, "");
    return folder + "/";
}

std::string uniquePrivateTempFolder(const std::string& prefix) {
    std::string pattern = systemTempFolder() + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) refuse(errno, pattern, "");
    return pattern + "/";
}

ScopedTempFolder::~ScopedTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pictavo
