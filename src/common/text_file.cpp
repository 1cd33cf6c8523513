/*
 * Reads whole files into strings with plain POSIX calls, strips byte-order marks, and splits text
 * into lines or joins lines with CR LF.
 */
#include "common/text_file.h"

#include "common/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace pictavo {

std::string stripByteOrderMark(std::string text) {
    // The UTF-8 mark is three bytes and the UTF-16 marks are two; the bytes after the mark are
    // left as they are.
    if (text.starts_with("\xEF\xBB\xBF")) return text.substr(3);
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return text.substr(2);
    return text;
}

std::string readTextFile(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of any child spawned meanwhile.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw std::system_error(errno, std::generic_category(), "Cannot read \"" + path + "\"");
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried instead of being treated as an error.
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "Cannot read \"" + path + "\"");
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    return content;
}

std::string readTextFileSkippingBom(const std::string& path) { return stripByteOrderMark(readTextFile(path)); }

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR followed by LF counts as one line end, so "a\r\nb" gives two lines rather than
            // three with an empty one between.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A final line end adds no empty last line: "a\n" gives one line, while "a\n\nb" keeps its
    // empty middle line and gives three.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> readLines(const std::string& path) { return splitLines(readTextFile(path)); }

std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    // Every line gets CR LF, the last included, so the lines of "a\nb" join to "a\r\nb\r\n".
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace pictavo
