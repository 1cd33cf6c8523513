#pragma once

// The file operations of a conversion that tests steer: the bracket copy, which can meet a file
// another process holds open, the wait before it tries again, the private folder the copy goes
// into, and where plugin.bas is looked for.

#include <chrono>
#include <string>
#include <vector>

namespace pictavo::engine {

enum class CopyOutcome { Copied, SharingViolation, Failed };

class FileSystem {
public:
    virtual ~FileSystem() = default;
    /// Copies a file to a path that must not exist yet.
    virtual CopyOutcome copyExclusive(const std::string& from, const std::string& to) = 0;
    /// Waits before the next copy attempt.
    virtual void sleep(std::chrono::milliseconds wait) = 0;
    /// A new folder of this user alone for the files of one conversion, with its trailing "/".
    /// Raises std::system_error when it cannot be made.
    virtual std::string makeWorkFolder() = 0;
    /// Folders searched for "plugin.bas", each with its trailing "/", in order.
    virtual std::vector<std::string> pluginFolders() = 0;
};

/// The file system's copy, refusing to replace an existing file; "in use" only when the system
/// reports the file busy.
CopyOutcome CopyFileExclusive(const std::string& from, const std::string& to);

/// Copies a file to "<path>~", replacing an older copy there only once the new one is whole.
/// Raises std::system_error naming both files when that fails.
void KeepBackupCopy(const std::string& path);

class RealFileSystem final : public FileSystem {
public:
    CopyOutcome copyExclusive(const std::string& from, const std::string& to) override {
        return CopyFileExclusive(from, to);
    }
    void sleep(std::chrono::milliseconds wait) override;
    /// A new private folder in the system's temporary folder; the first call removes those of
    /// runs that ended without removing theirs.
    std::string makeWorkFolder() override;
    /// The state folder (when there is one), then the resource folder.
    std::vector<std::string> pluginFolders() override;

    static constexpr const char* WorkFolderPrefix = "pictavo-work-";

private:
    bool sweptEndedRuns_ = false;
};

}  // namespace pictavo::engine
