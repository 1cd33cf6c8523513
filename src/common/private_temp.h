#pragma once

#include <string>

namespace pictavo {

/// $TMPDIR when it is an absolute path, else "/tmp"; with a trailing "/".
std::string systemTempFolder();

/// The folder systemTempFolder() + name, made private to this user: created with mode 0700, or,
/// when it exists, accepted only as a real folder (not a symlink) owned by us, and then narrowed to
/// 0700. Throws std::system_error with the reason otherwise. Ends in "/".
std::string privateTempFolder(const std::string& name);

/// A new folder systemTempFolder() + prefix + six random characters, mode 0700. Ends in "/".
std::string uniquePrivateTempFolder(const std::string& prefix);

/// A new folder systemTempFolder() + prefix + this process's id + "-" + six random characters,
/// mode 0700, ending in "/": one that removeFoldersOfEndedProcesses can tell is left over.
std::string processTempFolder(const std::string& prefix);

/// Removes the folders processTempFolder(prefix) made for processes that no longer run (a run
/// killed before it could clean up), as far as they are this user's. Returns how many it removed.
int removeFoldersOfEndedProcesses(const std::string& prefix);

/// A uniquePrivateTempFolder that is removed with everything in it when the object goes, however
/// the scope is left.
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& prefix) : path_(uniquePrivateTempFolder(prefix)) {}
    ~ScopedTempFolder();
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    /// Ends in "/".
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace pictavo
