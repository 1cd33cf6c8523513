#include "engine/file_system.h"

#include "common/state_folders.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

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
