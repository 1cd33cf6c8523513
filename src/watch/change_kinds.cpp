/*
 * Converts a watch's filter set into change-mask bits, and change-mask bits into the inotify event
 * mask used when a folder is watched.
 */
#include "watch/change_kinds.h"

#include <sys/inotify.h>

namespace pictavo::watch {

std::uint32_t NotifyMaskOf(TNotifyFilters filters) {
    // Indexed by TNotifyFilter value, so its order must follow the enum's; the last entry maps
    // nfSecurityChange to 0x100.
    static constexpr std::uint32_t flags[] = {
        change_mask::FileName, change_mask::DirName,    change_mask::Attributes, change_mask::Size,
        change_mask::LastWrite, change_mask::LastAccess, change_mask::Creation,   change_mask::Security,
    };
    std::uint32_t mask = 0;
    for (int f = nfFileNameChange; f <= nfSecurityChange; ++f)
        if (filters.contains(static_cast<TNotifyFilter>(f))) mask |= flags[f];
    return mask;
}

std::uint32_t inotifyMaskFor(std::uint32_t changeMask) {
    std::uint32_t mask = 0;
    // Names of files and folders share the same four events; inotify reports both kinds of entry
    // through them.
    if (changeMask & (change_mask::FileName | change_mask::DirName))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    // Attributes, creation and security changes all arrive as IN_ATTRIB.
    if (changeMask & (change_mask::Attributes | change_mask::Creation | change_mask::Security)) mask |= IN_ATTRIB;
    if (changeMask & change_mask::Size) mask |= IN_MODIFY;
    // Once per write, when the writer closes the file, not for each of its writes.
    if (changeMask & change_mask::LastWrite) mask |= IN_CLOSE_WRITE;
    if (changeMask & change_mask::LastAccess) mask |= IN_ACCESS;
    return mask;
}

}  // namespace pictavo::watch
