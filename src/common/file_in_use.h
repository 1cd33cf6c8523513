#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace pictavo {

class MessagePump;

/// What can be known about other openers of a file.
enum class FileUse {
    Free,
    InUse,
    /// The kernel refused the lease and the /proc scan found nobody, which proves nothing: other
    /// users' descriptors are hidden from it, and writers on another machine are never seen.
    Unknown,
};

/// True when the file exists and some descriptor other than our probe has it open, in this or
/// another process: the file "cannot be opened with exclusive sharing". False when it does not exist.
bool FileInUse(const std::string& path);

/// How often the /proc scan may run for one caller: it stats every open file of every process.
inline constexpr std::chrono::milliseconds ProcScanInterval{500};

/// FileInUse that tells when it cannot decide, and runs the /proc fallback at most once per
/// ProcScanInterval (in between, the last scan's answer stands). One per waiting caller.
class FileUseProbe {
public:
    using Clock = std::chrono::steady_clock;
    /// The lease test: 0 granted and released, else the errno of F_SETLEASE (EAGAIN: open elsewhere).
    using LeaseTest = std::function<int(int fd)>;
    using ProcScan = std::function<bool(dev_t, ino_t, int ignoredFd)>;

    FileUseProbe();
    FileUseProbe(LeaseTest lease, ProcScan scan, std::function<Clock::time_point()> now);

    FileUse operator()(const std::string& path);

private:
    FileUse scanned(const std::string& path, dev_t device, ino_t inode, int ignoredFd);

    LeaseTest lease_;
    ProcScan scan_;
    std::function<Clock::time_point()> now_;
    std::string lastPath_;
    Clock::time_point lastScan_{};
    bool lastFound_ = false;
    bool scannedOnce_ = false;
};

/// The fallback of FileInUse where the kernel refuses a lease: looks through /proc/*/fd for a
/// descriptor of the same device and inode, skipping ignoredFd of this process (-1 skips none).
/// Processes whose descriptors we may not read are not seen.
bool openElsewhereByProcScan(dev_t device, ino_t inode, int ignoredFd);

/// Takes a write lease on fd and releases it at once: 0 when it was granted with nobody opening
/// the file meanwhile, else an errno (EAGAIN when another descriptor is open or an open came in
/// while we held it). A lease break is signalled with SIGIO, whose default ends the process: a
/// handler that does nothing is installed first (a handler, unlike SIG_IGN, is not inherited by the
/// programs we start), unless the program already has its own.
int tryWriteLease(int fd);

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
