#include "common/atomic_file.h"

#include "common/paths.h"
#include "common/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace pictavo {

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), "Cannot write \"" + path + "\"");
}

std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::minstd_rand random{std::random_device{}()};
    return paths::folderOf(path) + "." + paths::fileName(path) + ".tmp" + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random());
}

void writeAll(int fd, std::string_view content, const std::string& path) {
    if (!pictavo::writeAll(fd, content)) fail(errno, path);
}

/// The file a path names at last: a symbolic link (a dotfiles manager's, say) is followed to its
/// target, so that the replacement keeps the link.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::vector<char> buffer(4096);
        ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT) return current;  // not a link, or nothing there yet
            fail(errno, path);
        }
        if (static_cast<size_t>(n) >= buffer.size()) fail(ENAMETOOLONG, path);
        std::string target(buffer.data(), static_cast<size_t>(n));
        current = paths::isAbsolute(target) ? target : paths::folderOf(current) + target;
    }
    fail(ELOOP, path);
}

}  // namespace

void writeFileAtomically(const std::string& requested, std::string_view content) {
    if (requested.empty() || requested.back() == '/') fail(EISDIR, requested);
    const std::string path = followLinks(requested);
    std::string temporary;
    UniqueFd fd;
    // Created with 0666 so the umask decides, like a plain create would.
    for (int attempt = 0; !fd; ++attempt) {
        temporary = temporaryName(path);
        fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && (errno != EEXIST || attempt > 100)) fail(errno, path);
    }
    try {
        struct stat existing {};
        if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd.get(), existing.st_mode & 07777);
        writeAll(fd.get(), content, path);
        if (::fsync(fd.get()) != 0) fail(errno, path);
        if (const int error = fd.close(); error != 0) fail(error, path);
        if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Make the rename itself durable; a failure here no longer endangers the content.
    std::string folder = paths::folderOf(path);
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

}  // namespace pictavo
