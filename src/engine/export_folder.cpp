/*
 * Recognises and orders slide pictures, and manages the export folder, which is the destination
 * path without its extension. place moves a run's pictures in, by rename or by a copy across file
 * systems. It writes their names into a record file beforehand. retireEarlierPictures then deletes
 * recorded pictures this run did not place, and removePlaced undoes the run's own. The record is
 * replaced whole through a temporary file and rename.
 */
#include "engine/export_folder.h"

#include "common/ascii_case.h"
#include "common/paths.h"
#include "common/text_file.h"
#include "common/translate.h"
#include "common/unique_fd.h"
#include "engine/image_file.h"
#include "engine/image_picture.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <utility>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::engine {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// A copy to another file system: the target gets its name only once the whole picture is there.
void copyInto(const std::string& picture, const std::string& target) {
    // The "e" mode flag opens the stream close-on-exec on glibc.
    std::FILE* in = std::fopen(picture.c_str(), "rbe");
    if (!in)
        throw ImageError(common::fillText(common::Tr("Can not read picture %s: %s"), {picture, std::strerror(errno)}));
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};
    ReplacingFile out(target);
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        if (std::fwrite(buffer, 1, n, out.stream()) != n) break;  // the commit reports the stream's error
    // ferror gives no cause, so EIO stands in for the reason.
    if (std::ferror(in))
        throw ImageError(common::fillText(common::Tr("Can not read picture %s: %s"), {picture, std::strerror(EIO)}));
    out.commit();
}

}  // namespace

bool IsSlidePictureName(const std::string& name) {
    // Ten is the shortest match: "slide" (5), one digit, ".bmp" (4), as in "slide1.bmp"; prefix
    // and extension match in any case.
    if (name.size() < 10 || lowerAscii(name.substr(0, 5)) != "slide") return false;
    const std::string ext = lowerAscii(paths::extensionOf(name));
    if (ext != ".bmp" && ext != ".jpg" && ext != ".gif" && ext != ".png" && ext != ".webp") return false;
    // The digits between prefix and extension: "Slide12.PNG" gives "12", "slide.webp" gives empty
    // and is refused.
    const std::string number = name.substr(5, name.size() - 5 - ext.size());
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::vector<std::string> SlidePicturesIn(const std::string& folder) {
    std::vector<std::pair<unsigned long long, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        // A folder that cannot be read leaves the iterator at its end, so the list is empty.
        if (!IsSlidePictureName(name) || !entry.is_regular_file(error)) continue;
        const std::string digits = name.substr(5, name.size() - 5 - paths::extensionOf(name).size());
        found.emplace_back(std::strtoull(digits.c_str(), nullptr, 10), std::move(name));
    }
    // Sorting by number puts slide2 before slide10; equal numbers, as slide01 and slide1, fall
    // back to name order.
    std::sort(found.begin(), found.end());
    std::vector<std::string> pictures;
    const std::string prefix = paths::withTrailingSeparator(folder);
    for (auto& [number, name] : found) pictures.push_back(prefix + name);
    return pictures;
}

ExportFolder::ExportFolder(const std::string& destination) : folder_(paths::changeExtension(destination, "")) {}

void ExportFolder::create() const {
    // An existing directory counts as created; an existing file of another kind is reported as
    // ENOTDIR.
    if (::mkdir(folder_.c_str(), 0777) == 0) return;
    int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(folder_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        error = ENOTDIR;
    }
    throw std::system_error(error, std::generic_category(),
                            common::fillText(common::Tr("Cannot create the folder %s"), {folder_}));
}

void ExportFolder::place(const std::vector<std::string>& pictures) {
    // Recorded first: a run killed while it moves pictures in leaves none that a later run
    // would not know as its own.
    std::vector<std::string> recorded = readRecord();
    for (const auto& picture : pictures)
        if (!contains(recorded, paths::fileName(picture))) recorded.push_back(paths::fileName(picture));
    // Only pictures placed by this call are undone on failure, not those of earlier calls.
    const size_t before = placed_.size();
    try {
        writeRecord(recorded);
        for (const auto& picture : pictures) {
            const std::string name = paths::fileName(picture);
            const std::string target = folder_ + paths::Separator + name;
            // rename works only within one file system; EXDEV falls back to copying, other errors
            // fail.
            if (::rename(picture.c_str(), target.c_str()) != 0) {
                if (errno != EXDEV)
                    throw ImageError(common::fillText(common::Tr("Can not write picture file %s: %s"),
                                                      {target, std::strerror(errno)}));
                copyInto(picture, target);
            }
            placed_.push_back(name);
        }
    } catch (...) {
        // The record still names these; a later retireEarlierPictures drops names whose file is
        // gone.
        for (size_t i = before; i < placed_.size(); ++i) ::unlink((folder_ + paths::Separator + placed_[i]).c_str());
        placed_.resize(before);
        throw;
    }
}

void ExportFolder::retireEarlierPictures() {
    // Record {slide1, slide2, slide3} with placed {slide1, slide2}: slide3 is unlinked and the
    // record is rewritten with two names.
    std::vector<std::string> keep = placed_;
    for (const auto& name : readRecord()) {
        if (contains(keep, name)) continue;
        const std::string file = folder_ + paths::Separator + name;
        struct stat st {};
        // lstat does not follow a link, so a link or directory under a recorded name is kept, not
        // removed.
        if (::lstat(file.c_str(), &st) != 0) continue;
        // A picture that will not go stays recorded, for the next conversion to try again.
        if (!S_ISREG(st.st_mode) || ::unlink(file.c_str()) != 0) keep.push_back(name);
    }
    writeRecord(keep);
}

void ExportFolder::removePlaced() {
    // Unlink failures are ignored; clearing placed_ makes a second call do nothing.
    for (const auto& name : placed_) ::unlink((folder_ + paths::Separator + name).c_str());
    placed_.clear();
}

std::vector<std::string> ExportFolder::readRecord() const {
    // Only slide pictures count, whatever a record planted in a shared folder names.
    std::vector<std::string> names;
    const std::string record = folder_ + paths::Separator + PictureRecordName;
    struct stat st {};
    // A missing record, or one that is a link or not a regular file, names nothing.
    if (::lstat(record.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return names;
    try {
        for (auto& line : readLines(record))
            if (IsSlidePictureName(line) && !contains(names, line)) names.push_back(std::move(line));
    } catch (const std::system_error&) {
        // An unreadable record names nothing: no picture is removed on its word.
    }
    return names;
}

void ExportFolder::writeRecord(const std::vector<std::string>& names) const {
    const std::string record = folder_ + paths::Separator + PictureRecordName;
    std::string text;
    for (const auto& name : names) text += name + "\n";
    // The temporary lies beside the record, so the rename stays on one file system and swaps the
    // record in one step.
    std::string temporary = record + ".XXXXXX";
    auto fail = [&](int error) {
        throw std::system_error(error, std::generic_category(),
                                common::fillText(common::Tr("Unable to write to %s"), {record}));
    };
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) fail(errno);
    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        // An interrupted write is retried; a write of zero bytes counts as EIO, so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += static_cast<size_t>(n);
    }
    // A close error counts only when the writes succeeded, and EINTR from the close is not taken
    // as one.
    if (const int closeError = fd.close(); error == 0 && closeError != 0 && closeError != EINTR) error = closeError;
    // The rename replaces a link planted under the record's name instead of writing through it.
    if (error == 0 && ::rename(temporary.c_str(), record.c_str()) != 0) error = errno;
    // On any failure the temporary goes and the old record stays as it was.
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail(error);
    }
}

}  // namespace pictavo::engine
