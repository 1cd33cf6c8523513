/*
 * Finds the program's folders: a per-user state folder chosen from the environment and created
 * with mode 0700, and a folder of shipped resources found from the running executable's location
 * through /proc/self/exe, with fallbacks. findReadableFile ties the two together by trying the
 * state folder before the resource folder, so a user's copy of a file takes precedence over the
 * shipped one.
 */
#include "common/state_folders.h"

#include "common/create_folders.h"
#include "common/paths.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#ifndef PICTAVO_SHARE_DIR
#define PICTAVO_SHARE_DIR "/usr/local/share/pictavo"
#endif

namespace pictavo {

namespace {

// An unset variable and an empty one both give an empty string, so callers treat them alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Any stat failure counts as absent, a permission error included; stat follows symlinks, so a
// dangling link counts as missing.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string stateFolder() {
    std::string folder = environment("PICTAVO_HOME");
    if (!folder.empty()) {
        // PICTAVO_HOME may start with ~ and may be relative; it is made absolute against the
        // current folder at the time of the call.
        folder = paths::absoluteFromCurrent(paths::expandHome(folder));
    } else if (std::string config = environment("XDG_CONFIG_HOME"); paths::isAbsolute(config)) {
        // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
        folder = paths::withTrailingSeparator(config) + "pictavo";
    } else {
        folder = paths::expandHome("~/.config/pictavo");
    }
    // Created before returning so that callers can write at once; a failure propagates to the
    // caller.
    createFolders(folder, 0700);
    return paths::withTrailingSeparator(folder);
}

std::string executableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink neither null-terminates nor reports truncation, so a result that fills the
        // whole buffer may be cut: the buffer doubles (4096, 8192, ...) until n is smaller than
        // its size.
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        // When /proc/self/exe cannot be read, the current folder is used instead.
        if (n < 0) return paths::withTrailingSeparator(paths::absoluteFromCurrent("."));
        if (static_cast<size_t>(n) < buffer.size()) return paths::folderOf(std::string(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string runningExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? executableFolder() + "pictavo" : path.string();
}

std::string resourceFolderFor(const std::string& exeFolder) {
    const std::string folder = paths::withTrailingSeparator(exeFolder);
    for (const char* marker : {"help.htm", "License.txt", "plugin.bas", "locale"}) {
        if (exists(folder + marker)) return folder;
    }
    // A relocated installation: <prefix>/bin next to <prefix>/share/pictavo.
    const std::string beside = folder + "../share/pictavo/";
    if (exists(beside)) return beside;
    // Returned without checking that it exists; PICTAVO_SHARE_DIR can be set at build time, else
    // it is /usr/local/share/pictavo.
    return paths::withTrailingSeparator(PICTAVO_SHARE_DIR);
}

std::string resourceFolder() { return resourceFolderFor(executableFolder()); }

std::string findReadableFile(const std::string& name, const std::string& stateDir, const std::string& resourceDir) {
    // An empty folder argument is skipped, so the name is never resolved against the current
    // folder.
    for (const std::string& folder : {stateDir, resourceDir}) {
        if (folder.empty()) continue;
        std::string candidate = paths::withTrailingSeparator(folder) + name;
        if (exists(candidate)) return candidate;
    }
    return {};
}

std::string findReadableFile(const std::string& name) {
    // Calling this creates the state folder as a side effect, through stateFolder().
    return findReadableFile(name, stateFolder(), resourceFolder());
}

}  // namespace pictavo
