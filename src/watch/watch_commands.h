#pragma once

// The model side of the Add Watch / Edit Watch dialog (its values, checks and rule texts) and the
// watch list commands, without widgets; gui/watch_dialog.h is the Qt dialog that shows them.

#include "common/ui_host.h"
#include "jobs/destination_rule.h"
#include "jobs/row_set.h"
#include "watch/watch_list.h"
#include "watch/watcher_ini.h"

#include <string>
#include <vector>

namespace pictavo::watch {

/// What the Add Watch / Edit Watch dialog holds; it keeps its values from one use to the next.
struct WatchDialogValues {
    std::string sourcePath;
    std::string fileFilter;
    std::string excludeWords;
    /// "Yes" under "Include Sub-folder:"; "No" is checked at first.
    bool includeSubFolders = false;
    /// The selected destination format's caption; empty when none is selected.
    std::string formatCaption;
    /// "Convert Files to:", the given folder, the same-tree box and the name pattern.
    jobs::DestinationChoice destination;
};

/// The rule the dialog's values make.
std::string BuildDestinationRule(const WatchDialogValues& values);
/// Sets the destination controls to a row's destination; "Same File Path" leaves the folder and
/// box as they were.
void ShowDestination(const jobs::DestinationChoice& rule, jobs::DestinationChoice& controls);
/// The watch the dialog's values make.
WatchDefinition WatchOfDialog(const WatchDialogValues& values, bool checked);

/// The checks of OK: each one that fails shows its error box; true when the dialog may close.
bool ValidateWatchDialog(const WatchDialogValues& values, UserPrompt& prompt);

/// Add Watch after OK: appends a checked row and saves the list. The caller starts the watches.
std::size_t AddWatch(WatchList& list, const WatchDialogValues& values, WatchListStore& store);

/// Edit Watch's first step, for the row with the focus mark: false for a row that is not there, and
/// for one that is not idle, which is refused with a message.
bool BeginEditWatch(const WatchList& list, std::size_t row, UserPrompt& prompt);
/// Fills the dialog from a row; a format caption not among formatCaptions leaves none selected.
void FillWatchDialog(const WatchRow& row, const std::vector<std::string>& formatCaptions, WatchDialogValues& values);
/// Edit Watch after OK: the row takes the dialog's values (keeping its check mark) and the list is saved.
void EndEditWatch(WatchList& list, std::size_t index, const WatchDialogValues& values, WatchListStore& store);

/// Check (true) or Uncheck (false) the given rows, then save. Nothing starts or stops.
void CheckWatches(WatchList& list, const jobs::RowSet& rows, bool checked, WatchListStore& store);
/// Removes the given rows, last first, stopping running ones first; then saves.
void DeleteWatches(WatchList& list, const jobs::RowSet& rows, WatchListStore& store);

}  // namespace pictavo::watch
