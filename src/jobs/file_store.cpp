#include "jobs/file_store.h"

#include "common/paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::jobs {

namespace {
[[noreturn]] void fail(const std::string& what, int error) {
    throw std::system_error(error, std::generic_category(), what);
}
}  // namespace

void replaceFile(const std::string& path, const std::string& content) {
    std::string temp = paths::folderOf(path) + "." + paths::fileName(path) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) fail("Unable to write to " + path, errno);
    // Keep the permissions an existing file had; a new one gets the usual 0644 under the umask.
    struct stat old{};
    if (stat(path.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            unlink(temp.c_str());
            fail("Unable to write to " + path, error);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        int error = errno;
        unlink(temp.c_str());
        fail("Unable to write to " + path, error);
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        unlink(temp.c_str());
        fail("Unable to write to " + path, error);
    }
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("Unable to read " + path, errno ? errno : ENOENT);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace pictavo::jobs
