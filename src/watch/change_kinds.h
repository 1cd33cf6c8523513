#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace pictavo::watch {

/// The kind of one reported change: the action code of a change record minus one.
enum class TFileOperation : int { Added = 0, Removed = 1, Modified = 2, Renamed = 3 };

inline constexpr std::array<const char*, 4> FileOperationWords = {"Added", "Removed", "Modified", "Renamed"};

enum TNotifyFilter : int {
    nfFileNameChange,
    nfDirNameChange,
    nfAttributeChange,
    nfSizeChange,
    nfWriteChange,
    nfAccessChange,
    nfCreationDateChange,
    nfSecurityChange,
};

/// A set of TNotifyFilter values: bit n stands for the n-th value.
class TNotifyFilters {
public:
    constexpr TNotifyFilters() = default;
    constexpr TNotifyFilters(std::initializer_list<TNotifyFilter> filters) {
        for (auto f : filters) bits_ |= static_cast<std::uint8_t>(1u << f);
    }
    constexpr bool contains(TNotifyFilter f) const { return bits_ & (1u << f); }
    constexpr std::uint8_t bits() const { return bits_; }
    constexpr bool operator==(const TNotifyFilters&) const = default;

private:
    std::uint8_t bits_ = 0;
};

/// Change mask bits, one per kind of change a watch can ask for (TNotifyFilter); the monitor's
/// configuration speaks these, and they are mapped onto inotify below.
namespace change_mask {
inline constexpr std::uint32_t FileName = 0x001;
inline constexpr std::uint32_t DirName = 0x002;
inline constexpr std::uint32_t Attributes = 0x004;
inline constexpr std::uint32_t Size = 0x008;
inline constexpr std::uint32_t LastWrite = 0x010;
inline constexpr std::uint32_t LastAccess = 0x020;
inline constexpr std::uint32_t Creation = 0x040;
inline constexpr std::uint32_t Security = 0x100;
}  // namespace change_mask

/// The filter set as a change mask (nfSecurityChange is 0x100, not 0x080).
std::uint32_t NotifyMaskOf(TNotifyFilters filters);

/// The inotify events that stand for a change mask on one watched folder.
std::uint32_t inotifyMaskFor(std::uint32_t changeMask);

/// Action codes of change records, as the monitor thread hands them to the main thread.
namespace change_action {
inline constexpr std::uint32_t Added = 1;
inline constexpr std::uint32_t Removed = 2;
inline constexpr std::uint32_t Modified = 3;
inline constexpr std::uint32_t RenamedOldName = 4;
inline constexpr std::uint32_t RenamedNewName = 5;
}  // namespace change_action

class TFileSystemWatcher;

/// The change handler: the reporting monitor, the kind, and the new and old full paths.
using TFileDealMethod = std::function<void(TFileSystemWatcher& sender, TFileOperation FileOperation,
                                           const std::string& NewFileName, const std::string& OldFileName)>;

/// Told once per monitor when it cannot watch all it should (the system's inotify limits);
/// message names the folder and the limit.
using TWatchTroubleMethod = std::function<void(TFileSystemWatcher& sender, const std::string& message)>;

/// Told when a folder the monitor waited for (missing at start, or deleted or moved away while
/// watched, then lost is true) can be watched again.
using TWatchBackMethod = std::function<void(TFileSystemWatcher& sender, bool lost)>;

/// One change, its name relative to the watched folder (sub-folders included, "/" between).
struct ChangeRecord {
    std::uint32_t action = 0;
    std::string name;
    bool operator==(const ChangeRecord&) const = default;
};

}  // namespace pictavo::watch
