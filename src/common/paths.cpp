/*
 * Text helpers for "/"-separated paths, each building a new string from a string_view; only
 * absoluteFromCurrent and expandHome ask the system, for the current directory and the home
 * folder.
 */
#include "common/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace pictavo::paths {

std::string fileName(std::string_view path) {
    auto pos = path.rfind(Separator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string folderOf(std::string_view path) {
    auto pos = path.rfind(Separator);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string extensionOf(std::string_view path) {
    std::string name = fileName(path);
    auto dot = name.rfind('.');
    // The dot is sought in the file name only, so "dir.v2/file" has no extension and ".bashrc" is
    // all extension.
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string changeExtension(std::string_view path, std::string_view ext) {
    auto slash = path.rfind(Separator);
    auto dot = path.rfind('.');
    std::string result(path);
    // A dot counts only after the last "/": "a.b/c" with ".txt" gives "a.b/c.txt".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) result.resize(dot);
    return result + std::string(ext);
}

std::string withTrailingSeparator(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != Separator) result += Separator;
    return result;
}

std::string withoutTrailingSeparator(std::string_view path) {
    std::string result(path);
    // The size test keeps "/" itself; only one separator is removed, so "a//" gives "a/".
    if (result.size() > 1 && result.back() == Separator) result.pop_back();
    return result;
}

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == Separator; }

std::string absoluteFromCurrent(std::string_view path) {
    if (isAbsolute(path)) return std::string(path);
    std::vector<char> buffer(4096);
    // ERANGE means the buffer was too small, so it doubles; any other failure returns the path
    // still relative.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return std::string(path);
        buffer.resize(buffer.size() * 2);
    }
    return withTrailingSeparator(buffer.data()) + std::string(path);
}

static std::string homeFolder() {
    // A non-empty HOME wins, then the password entry of the real user, then "/".
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string expandHome(std::string_view path) {
    if (path == "~") return homeFolder();
    // Forms such as "~user/x" are returned unchanged.
    if (path.starts_with("~/")) return withTrailingSeparator(homeFolder()) + std::string(path.substr(2));
    return std::string(path);
}

}  // namespace pictavo::paths
