/*
 * Moves a file into the home freedesktop Trash only when that Trash already exists and lies on the
 * file's own device. HomeTrashFolder finds the folder. MoveToExistingTrash then makes files/ and
 * info/, reserves a name by creating its .trashinfo record exclusively, writes and syncs the
 * record, and renames the file in. If any step after the record exists fails, the record is
 * removed again, so a failed move leaves neither a record nor a moved file.
 */
#include "common/trash.h"

#include "common/create_folders.h"
#include "common/paths.h"
#include "common/unique_fd.h"
#include "common/url_encode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {

namespace {

// Succeeds when mkdir creates the folder or a folder already stands there; an existing plain file
// under that name fails.
bool ensureFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && isFolder(path)); }

// Local time as year-month-dayThour:minute:second, with no time-zone suffix.
std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

std::string HomeTrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and the HOME fallback is taken.
    if (data && paths::isAbsolute(data)) return paths::withTrailingSeparator(data) + "Trash";
    const char* home = std::getenv("HOME");
    return paths::withTrailingSeparator(home ? home : "") + ".local/share/Trash";
}

bool MoveToExistingTrash(const std::string& path) {
    const std::string trash = HomeTrashFolder();
    if (!isFolder(trash)) return false;
    struct stat trashInfo {}, fileInfo {};
    if (stat(trash.c_str(), &trashInfo) != 0 || lstat(path.c_str(), &fileInfo) != 0) return false;
    // Another file system would need a copy; the Trash of that file system is not ours to make.
    if (trashInfo.st_dev != fileInfo.st_dev) return false;
    const std::string files = trash + "/files/", info = trash + "/info/";
    if (!ensureFolder(files) || !ensureFolder(info)) return false;

    const std::string absolute = paths::absoluteFromCurrent(path);
    // The trailing separator is dropped first, so a path such as "album/" still yields the name
    // "album".
    const std::string name = paths::fileName(paths::withoutTrailingSeparator(absolute));
    const std::string record = "[Trash Info]\nPath=" + fileUrl(absolute).substr(std::string_view("file://").size()) +
                               "\nDeletionDate=" + deletionDate() + "\n";
    // The record is made first and exclusively: it reserves the name in files/ as the freedesktop Trash rules ask.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        // Names run "x.jpg", then "x.jpg.2", "x.jpg.3" and so on, up to "x.jpg.9999".
        const std::string entry = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string infoPath = info + entry + ".trashinfo";
        UniqueFd fd(open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return false;
        }
        const std::string target = files + entry;
        struct stat taken {};
        if (lstat(target.c_str(), &taken) == 0) {
            // A stray file without its record: leave both alone and take another name.
            fd.reset();
            unlink(infoPath.c_str());
            continue;
        }
        // The record is synced before the rename, so the moved file never sits in files/ without
        // its record on disk.
        if (!writeAll(fd.get(), record) || fsync(fd.get()) != 0 || rename(path.c_str(), target.c_str()) != 0) {
            // errno is saved because close and unlink may change it; the caller sees the error of
            // the step that failed.
            const int error = errno;
            fd.reset();
            unlink(infoPath.c_str());
            errno = error;
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace pictavo
