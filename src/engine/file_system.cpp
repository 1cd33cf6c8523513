#include "engine/file_system.h"

#include "common/translate.h"
#include "common/paths.h"
#include "common/private_temp.h"
#include "common/state_folders.h"
#include "common/unique_fd.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pictavo::engine {

CopyOutcome CopyFileExclusive(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::copy_file(from, to, fs::copy_options::none, ec)) return CopyOutcome::Copied;
    if (ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy) return CopyOutcome::SharingViolation;
    if (ec != std::errc::file_exists) {
        // A copy that broke off half-way is ours to remove; a file that was there already is not.
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return CopyOutcome::Failed;
}

void KeepBackupCopy(const std::string& path) {
    const std::string backup = path + "~";
    // A hidden name that no file filter takes for a document, in the same folder so the rename
    // replaces the older copy in one step.
    std::string temp = paths::folderOf(path) + "." + paths::fileName(path) + "~XXXXXX";
    auto fail = [&](std::error_code ec) {
        throw std::system_error(ec, common::fillText(common::Tr("Can not keep a copy of %s as %s"), {path, backup}));
    };
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) fail({errno, std::generic_category()});
    std::error_code ec;
    fs::copy_file(path, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec && ::fsync(fd.get()) != 0) ec = {errno, std::generic_category()};
    if (!ec) fs::rename(temp, backup, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        fail(ec);
    }
}

std::string RealFileSystem::makeWorkFolder() {
    // A run killed mid-conversion leaves its work folder, with the office's pictures; the next
    // run of this user removes it.
    if (!sweptEndedRuns_) {
        sweptEndedRuns_ = true;
        removeFoldersOfEndedProcesses(WorkFolderPrefix);
    }
    return processTempFolder(WorkFolderPrefix);
}

void RealFileSystem::sleep(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

std::vector<std::string> RealFileSystem::pluginFolders() {
    std::vector<std::string> folders;
    try {
        folders.push_back(stateFolder());
    } catch (const std::exception&) {
        // No state folder: the resource folder's sample is all there is.
    }
    folders.push_back(resourceFolder());
    return folders;
}

}  // namespace pictavo::engine
