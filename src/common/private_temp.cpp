/*
 * Creates and cleans up temporary folders under TMPDIR or /tmp meant for the current user alone.
 * privateTempFolder reuses a fixed name after checking that an existing entry is a real folder of
 * this user, tightening its mode if needed. uniquePrivateTempFolder and processTempFolder make
 * fresh folders with mkdtemp, the latter putting the process id in the name so
 * removeFoldersOfEndedProcesses can later find folders whose process has ended. ScopedTempFolder
 * removes its folder when destroyed. Every returned path ends in "/".
 */
#include "common/private_temp.h"

#include "common/paths.h"
#include "common/unique_fd.h"

#include <cerrno>
#include <csignal>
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
    // A relative or missing TMPDIR falls back to "/tmp/".
    if (tmp && paths::isAbsolute(tmp)) return paths::withTrailingSeparator(tmp);
    return "/tmp/";
}

std::string privateTempFolder(const std::string& name) {
    const std::string folder = systemTempFolder() + name;
    // Names such as "a/b", "." or ".." are refused before anything is created, so the folder stays
    // directly inside the temporary folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        refuse(EINVAL, folder, " (not a plain name)");
    if (::mkdir(folder.c_str(), 0700) == 0) return folder + "/";
    if (errno != EEXIST) refuse(errno, folder, "");

    // Someone may have planted the name first; only an own, real folder is safe to use.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        int error = errno;
        struct stat link {};
        // errno from open is saved before lstat; a symbolic link is reported as ELOOP, any other
        // failure with that saved error.
        if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            refuse(ELOOP, folder, " (it is a symbolic link)");
        refuse(error, folder, "");
    }
    struct stat info {};
    int error = ::fstat(fd.get(), &info) == 0 ? 0 : errno;
    if (!error && info.st_uid != ::geteuid()) refuse(EPERM, folder, " (it belongs to another user)");
    // Ownership and mode are read and changed through the open descriptor, not the path, so the
    // entry checked is the one changed; group and other bits are cleared.
    if (!error && (info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) error = errno;
    if (error) refuse(error, folder, "");
    return folder + "/";
}

std::string uniquePrivateTempFolder(const std::string& prefix) {
    std::string pattern = systemTempFolder() + prefix + "XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) refuse(errno, pattern, "");
    return pattern + "/";
}

std::string processTempFolder(const std::string& prefix) {
    // With prefix "tmp-" and process 4321 the folder is "tmp-4321-" followed by six characters,
    // the form removeFoldersOfEndedProcesses parses.
    return uniquePrivateTempFolder(prefix + std::to_string(::getpid()) + "-");
}

int removeFoldersOfEndedProcesses(const std::string& prefix) {
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(systemTempFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        // After the prefix only digits may precede the first "-": "4321-x" is parsed, while "-x",
        // "43a1-x" or a name without "-" is skipped.
        if (dash == 0 || dash == std::string::npos ||
            rest.find_first_not_of("0123456789") != dash)
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
        // A process that still runs keeps its folder, whoever it is; a number in use again is
        // left alone rather than guessed at.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        // lstat keeps symbolic links from being followed, and only directories of this user are
        // removed.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        std::error_code ignored;
        // A folder is counted only when something was removed and no error was reported.
        if (std::filesystem::remove_all(entry.path(), ignored) > 0 && !ignored) ++removed;
    }
    return removed;
}

ScopedTempFolder::~ScopedTempFolder() {
    std::error_code ignored;
    // Errors go to ignored instead of being thrown out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pictavo
