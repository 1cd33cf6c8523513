/*
 * Builds a short description of the operating system from os-release style files and from uname.
 * readOsRelease uses the first file in the list that can be read. It skips blank and '#' lines and
 * lines without '=', splits the rest at their first '=', and unquotes each value. DistributionName
 * picks PRETTY_NAME, or else NAME and VERSION, from that map. DescribeOperatingSystem then appends
 * the kernel's line.
 */
#include "shell/system_description.h"

#include "common/text_file.h"
#include "common/trim.h"

#include <exception>
#include <map>
#include <sys/utsname.h>

namespace pictavo::shell {

namespace {

/// A value as os-release writes it: bare, or in single or double quotes, where a backslash
/// takes the next character literally.
std::string unquote(std::string_view value) {
    // Only a value that starts and ends with the same quote is unquoted; a lone quote, or a pair
    // such as "abc', comes back as written.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return std::string(value);
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash passes over the next character only when that character is not the closing
        // quote. So "a\"b" between double quotes gives a"b, while a backslash just before the
        // closing quote is kept.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::map<std::string, std::string> readOsRelease(const std::vector<std::string>& files) {
    for (const auto& file : files) {
        std::vector<std::string> lines;
        try {
            lines = readLines(file);
        } catch (const std::exception&) {
            // A file readLines cannot read sends the search to the next candidate; a readable but
            // empty file still wins and yields an empty map.
            continue;
        }
        std::map<std::string, std::string> fields;
        for (const auto& line : lines) {
            std::string text = trimBlanks(line);
            auto equals = text.find('=');
            if (text.empty() || text.front() == '#' || equals == std::string::npos) continue;
            // Splitting at the first '=' lets a value itself contain '='; a repeated key keeps its
            // last value.
            fields[text.substr(0, equals)] = unquote(std::string_view(text).substr(equals + 1));
        }
        return fields;
    }
    return {};
}

}  // namespace

std::vector<std::string> DefaultOsReleaseFiles() { return {"/etc/os-release", "/usr/lib/os-release"}; }

std::string DistributionName(const std::vector<std::string>& osReleaseFiles) {
    auto fields = readOsRelease(osReleaseFiles);
    if (!fields["PRETTY_NAME"].empty()) return fields["PRETTY_NAME"];
    std::string name = fields["NAME"];
    const std::string& version = fields["VERSION"];
    // NAME "Example" and VERSION "1" give "Example 1"; NAME alone is returned without a trailing
    // space.
    return name.empty() || version.empty() ? name : name + " " + version;
}

std::string DescribeOperatingSystem(const std::vector<std::string>& osReleaseFiles) {
    std::string description = DistributionName(osReleaseFiles);
    struct utsname system {};
    if (uname(&system) == 0) {
        // The newline only separates the two parts. Without a distribution name the kernel line
        // stands alone; if uname fails, the result is the name or empty.
        if (!description.empty()) description += '\n';
        description += std::string(system.sysname) + " " + system.release + " " + system.machine;
    }
    return description;
}

}  // namespace pictavo::shell
