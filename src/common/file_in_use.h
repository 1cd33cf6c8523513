#pragma once

#include <string>
#include <sys/types.h>

namespace pictavo {

/// True when the file exists and some descriptor other than our probe has it open, in this or
/// another process: the file "cannot be opened with exclusive sharing". False when it does not exist.
bool FileInUse(const std::string& path);

/// The fallback of FileInUse where the kernel refuses a lease: looks through /proc/*/fd for a
/// descriptor of the same device and inode, skipping ignoredFd of this process (-1 skips none).
/// Processes whose descriptors we may not read are not seen.
bool openElsewhereByProcScan(dev_t device, ino_t inode, int ignoredFd);

}  // namespace pictavo
