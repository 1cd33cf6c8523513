#include "common/text_file.h"

#include "common/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace pictavo {

std::string stripByteOrderMark(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) return text.substr(3);
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return text.substr(2);
    return text;
}

std::string readTextFileSkippingBom(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw std::system_error(errno, std::generic_category(), "Cannot read \"" + path + "\"");
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "Cannot read \"" + path + "\"");
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    return stripByteOrderMark(std::move(content));
}

}  // namespace pictavo
