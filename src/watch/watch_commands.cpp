/*
 * Turns the Add Watch / Edit Watch dialog's values into watch definitions and applies the list
 * commands (add, edit, check, delete) to a WatchList, saving through WatchListStore after each
 * command. Editing goes BeginEditWatch (refuses a row that is not idle), FillWatchDialog,
 * ValidateWatchDialog on OK, then EndEditWatch; adding is ValidateWatchDialog then AddWatch. The
 * destination passes through StoredDestination, so a row keeps only what its rule text can say,
 * while the dialog's own controls may hold more.
 */
#include "watch/watch_commands.h"

#include "common/translate.h"
#include "common/version.h"
#include "watch/watcher_ini.h"

#include <algorithm>

namespace pictavo::watch {

std::string BuildDestinationRule(const WatchDialogValues& values) {
    return jobs::BuildDestinationRule(values.destination);
}

// With Same File Path only the radio flag and pattern are copied; folder and sameTree keep what
// the controls held, so switching the radio back shows the folder typed earlier. Any other rule
// replaces every control.
void ShowDestination(const jobs::DestinationChoice& rule, jobs::DestinationChoice& controls) {
    if (rule.sameFilePath) {
        // The radio button alone: the folder box and the tick keep what they held.
        controls.sameFilePath = true;
        controls.pattern = rule.pattern;
    } else {
        controls = rule;
    }
}

// The check mark comes from the caller: AddWatch passes true, EndEditWatch passes the row's
// current mark. The destination is built into a rule text and parsed back, dropping whatever the
// rule cannot express.
WatchDefinition WatchOfDialog(const WatchDialogValues& values, bool checked) {
    return {.checked = checked,
            .sourcePath = values.sourcePath,
            .destination = StoredDestination(values.destination),
            .fileFilter = {values.fileFilter, values.excludeWords},
            .includeSubFolders = values.includeSubFolders,
            .destinationFormat = values.formatCaption};
}

// Both checks run even after the first fails, so an empty source and an empty folder show two
// boxes in turn.
bool ValidateWatchDialog(const WatchDialogValues& values, UserPrompt& prompt) {
    bool ok = true;
    if (values.sourcePath.empty()) {
        prompt.showMessage(common::Tr("Error"), common::Tr("Source File Path can not be empty!"), MessageIcon::Error);
        ok = false;
    }
    // A folder is required only when Same File Path is not chosen.
    if (!values.destination.sameFilePath && values.destination.folder.empty()) {
        prompt.showMessage(common::Tr("Error"), common::Tr("Destination File Path can not be empty!"), MessageIcon::Error);
        ok = false;
    }
    return ok;
}

std::size_t AddWatch(WatchList& list, const WatchDialogValues& values, WatchListStore& store) {
    // The new row is appended, so index is the list's size minus one.
    std::size_t index = list.AddWatchRow(WatchOfDialog(values, true));
    store.save(list);
    return index;
}

bool BeginEditWatch(const WatchList& list, std::size_t row, UserPrompt& prompt) {
    if (row >= list.size()) return false;
    // A Watching or Converting row is refused; only Idle may be edited.
    if (list[row].status.state != WatchState::Idle) {
        prompt.showMessage(ProgramName, common::Tr("Error, Before you edit this folder watcher, you must stop this folder watcher"),
                           MessageIcon::None);
        return false;
    }
    return true;
}

void FillWatchDialog(const WatchRow& row, const std::vector<std::string>& formatCaptions, WatchDialogValues& values) {
    values.sourcePath = row.sourcePath;
    ShowDestination(row.destination, values.destination);
    values.fileFilter = row.fileFilter.filter;
    values.excludeWords = row.fileFilter.excludeWords;
    values.includeSubFolders = row.includeSubFolders;
    // A caption no longer offered, or an empty one not in the list, leaves the format unselected.
    bool known = std::find(formatCaptions.begin(), formatCaptions.end(), row.destinationFormat) != formatCaptions.end();
    values.formatCaption = known ? row.destinationFormat : std::string();
}

void EndEditWatch(WatchList& list, std::size_t index, const WatchDialogValues& values, WatchListStore& store) {
    // The row keeps its check mark; UpdateWatchRow also resets its status to idle.
    list.UpdateWatchRow(index, WatchOfDialog(values, list[index].checked));
    store.save(list);
}

void CheckWatches(WatchList& list, const jobs::RowSet& rows, bool checked, WatchListStore& store) {
    // Rows past the end are skipped; the list is saved even when no row matched.
    for (std::size_t row : jobs::OrderedRows(rows))
        if (row < list.size()) list.setChecked(row, checked);
    store.save(list);
}

void DeleteWatches(WatchList& list, const jobs::RowSet& rows, WatchListStore& store) {
    const jobs::RowSet doomed = jobs::OrderedRows(rows);
    // The last first, so that the indices still to come stay valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (*it < list.size()) list.removeRow(*it);
    // Saved once after every removal; removeRow has already stopped any running row's monitor.
    store.save(list);
}

}  // namespace pictavo::watch
