/*
 * Writes a picture through a temporary file beside the target, named ".part", the process id, "-"
 * and an attempt number, opened exclusively so no existing file is reused. commit() flushes,
 * closes and renames it over the target; the destructor removes it when commit() never finished.
 * Every failure raises ImageError with the target path and the system's message.
 */
#include "engine/image_file.h"

#include "common/translate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"
#include "engine/image_picture.h"

namespace pictavo::engine {

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
    UniqueFd fd;
    // Only EEXIST moves on to the next name, for at most 101 names (attempts 0 to 100); any other
    // error fails at once.
    for (int attempt = 0; !fd; ++attempt) {
        temporary_ = target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd.reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && (errno != EEXIST || attempt >= 100)) {
            const int error = errno;
            temporary_.clear();
            fail(N_("Can not create picture file %s: %s"), error);
        }
    }
    // A throwing constructor runs no destructor, so a failed fdopen closes the descriptor and
    // removes the new file itself.
    stream_ = ::fdopen(fd.get(), "wb");
    if (!stream_) {
        const int error = errno;
        fd.reset();
        ::unlink(temporary_.c_str());
        fail(N_("Can not create picture file %s: %s"), error);
    }
    fd.release();  // the stream owns it now
}

ReplacingFile::~ReplacingFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingFile::commit() {
    const bool failed = std::fflush(stream_) != 0 || std::ferror(stream_);
    // errno is read before fclose can change it; a stream error without errno reports EIO instead.
    int error = errno;
    const bool closeFailed = std::fclose(stream_) != 0;
    if (!failed && closeFailed) error = errno;
    stream_ = nullptr;
    if (failed || closeFailed) fail(N_("Can not write picture file %s: %s"), error ? error : EIO);
    // A failed rename leaves committed_ false, so the destructor removes the temporary file.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(N_("Can not write picture file %s: %s"), errno);
    committed_ = true;
}

void ReplacingFile::fail(const std::string& what, int error) {
    throw ImageError(common::fillText(common::Tr(what), {target_, std::strerror(error)}));
}

}  // namespace pictavo::engine
