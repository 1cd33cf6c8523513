/*
 * Finds running processes by program file name by reading the /proc file system. processesNamed
 * walks the numeric entries of /proc, asks programFileName for each one and compares its answer
 * with the wanted name, ignoring ASCII case. programFileName takes the last path part of the exe
 * link, or the comm text when that link cannot be read.
 */
#include "engine/process_finder.h"

#include "common/ascii_case.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

namespace pictavo::engine {

namespace {

}  // namespace

std::string ProcProcessTable::programFileName(int pid) {
    if (pid <= 0) return {};
    const std::string dir = "/proc/" + std::to_string(pid) + "/";
    char target[4096];
    // readlink stores no terminating zero, so the string is built from exactly n bytes; a longer
    // target comes back cut to 4095 bytes.
    ssize_t n = readlink((dir + "exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<std::size_t>(n));
        // The kernel marks a replaced or removed program file this way.
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
        // With no '/' in the path, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
        // kept.
        return path.substr(path.rfind('/') + 1);
    }
    // Another user's process: only its (possibly shortened) command name is readable.
    std::ifstream comm(dir + "comm");
    std::string name;
    if (comm) std::getline(comm, name);
    return name;
}

std::vector<int> ProcProcessTable::processesNamed(const std::string& name) {
    std::vector<int> result;
    DIR* proc = opendir("/proc");
    if (!proc) return result;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made wholly of digits with a positive value are processes; ".", "..", "self"
        // and the like are skipped.
        if (pid <= 0 || *end != '\0') continue;
        if (equalsIgnoringAsciiCase(programFileName(static_cast<int>(pid)), name)) result.push_back(static_cast<int>(pid));
    }
    closedir(proc);
    return result;
}

}  // namespace pictavo::engine
