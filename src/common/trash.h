#pragma once

// The freedesktop Trash of the user's home ($XDG_DATA_HOME/Trash): a file moved there keeps a
// record of where it came from, so the desktop's file manager can put it back.

#include <string>

namespace pictavo {

/// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that variable is unset or not absolute.
std::string HomeTrashFolder();

/// Moves the file into the home Trash when one is at hand: the Trash folder exists already (a
/// desktop made it) and holds the same file system as the file. False, with the file left where
/// it was, when there is none or the move fails; the caller decides what else to do.
bool MoveToExistingTrash(const std::string& path);

}  // namespace pictavo
