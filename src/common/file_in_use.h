#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace pictavo {

class MessagePump;

/// True when the file exists and some descriptor other than our probe has it open, in this or
/// another process: the file "cannot be opened with exclusive sharing". False when it does not exist.
bool FileInUse(const std::string& path);

/// The fallback of FileInUse where the kernel refuses a lease: looks through /proc/*/fd for a
/// descriptor of the same device and inode, skipping ignoredFd of this process (-1 skips none).
/// Processes whose descriptors we may not read are not seen.
bool openElsewhereByProcScan(dev_t device, ino_t inode, int ignoredFd);

/// Longest wait for a file that another program holds open.
inline constexpr std::chrono::milliseconds FileInUseLimit{300000};
/// Pause between two tests of a file in use.
inline constexpr std::chrono::milliseconds FileInUsePoll{50};

/// Waits while inUse(path) holds, keeping messages flowing between the tests, until limit has
/// passed since the start. False when the program began to shut down meanwhile (the wait ends then
/// too); true otherwise, also when the file is still in use at the limit. A null inUse never waits.
bool WaitWhileFileInUse(const std::function<bool(const std::string&)>& inUse, const std::string& path,
                        MessagePump& pump, std::chrono::milliseconds limit = FileInUseLimit);

}  // namespace pictavo
