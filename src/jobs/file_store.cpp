/*
 * Reads a whole text file into lines and joins lines back with CR LF endings.
 */
#include "jobs/file_store.h"

#include "common/text_file.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace pictavo::jobs {

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed open may leave errno at zero, so ENOENT is reported in that case.
    if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "Cannot read \"" + path + "\"");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return splitLines(buffer.str());
}

std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    // Every line gets CR LF, the last included, so an empty vector gives an empty string.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace pictavo::jobs
