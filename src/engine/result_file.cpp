#include "engine/result_file.h"

#include "common/paths.h"
#include "common/unique_fd.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pictavo::engine {

std::string ResultFilePath(const std::string& destination) {
    return paths::changeExtension(destination, "") + paths::Separator +
           paths::fileName(paths::changeExtension(destination, ".log"));
}

std::string WriteResultLine(const std::string& destination, const std::string& line) {
    // Export folders may lie in folders others can write to: never follow a planted link.
    UniqueFd fd(::open(ResultFilePath(destination).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return {};
    int failure = 0;
    for (size_t done = 0; done < line.size();) {
        ssize_t n = ::write(fd.get(), line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The close reports a write the system deferred.
    if (const int closeError = fd.close(); closeError != 0 && failure == 0 && closeError != EINTR) failure = closeError;
    return failure != 0 ? std::strerror(failure) : std::string();
}

}  // namespace pictavo::engine
