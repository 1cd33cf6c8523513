/*
 * Works the watch dialog and list commands on texts: the destination rule string, "Yes"/"No" for
 * sub-folders and an idle status word, saving each change with SaveWatchList to the given ini
 * path. Edit starts from the list's focused row, while check and delete act on rows whose selected
 * flag is set. ShowDestinationRule splits a stored rule back into the dialog's destination
 * controls and BuildDestinationRule makes the rule again on OK.
 */
#include "watch/watch_dialog.h"

#include "common/version.h"
#include "watch/watcher_ini.h"

#include <algorithm>

namespace pictavo::watch {

std::string BuildDestinationRule(const WatchDialogValues& values) {
    return jobs::BuildDestinationRule(values.destination);
}

// Splits a rule of the form folder part, optionally followed by SpecifiedFileMarker and a pattern.
// The pattern starts as "*" and becomes the text after the first marker when there is one. A
// folder part equal to SameFilePathText sets only sameFilePath, leaving folder and sameTree as
// they were; one containing SameFileTreeMarker gives the text after that marker with sameTree set;
// anything else is the folder itself.
void ShowDestinationRule(const std::string& rule, jobs::DestinationChoice& choice) {
    choice.pattern.assign(1, '*');  // not = "*": GCC 12 warns falsely (-Wrestrict) on that
    std::string folderPart = rule;
    if (auto at = rule.find(jobs::SpecifiedFileMarker); at != std::string::npos) {
        choice.pattern = rule.substr(at + jobs::SpecifiedFileMarker.size());
        folderPart = rule.substr(0, at);
    }
    if (folderPart == jobs::SameFilePathText) {
        choice.sameFilePath = true;
    } else if (auto at = folderPart.find(jobs::SameFileTreeMarker); at != std::string::npos) {
        choice.sameFilePath = false;
        choice.folder = folderPart.substr(at + jobs::SameFileTreeMarker.size());
        choice.sameTree = true;
    } else {
        choice.sameFilePath = false;
        choice.folder = folderPart;
        choice.sameTree = false;
    }
}

// Always the English word, the form the row stores.
std::string SubFolderText(const WatchDialogValues& values) {
    return std::string(values.includeSubFolders ? YesText : NoText);
}

bool ValidateWatchDialog(const WatchDialogValues& values, UserPrompt& prompt) {
    bool ok = true;
    if (values.sourcePath.empty()) {
        prompt.showMessage("Error", "Source File Path can not be empty!", MessageIcon::Error);
        ok = false;
    }
    if (!values.destination.sameFilePath && values.destination.folder.empty()) {
        prompt.showMessage("Error", "Destination File Path can not be empty!", MessageIcon::Error);
        ok = false;
    }
    return ok;
}

// The row is appended checked and the list saved; the returned index is the new last row.
std::size_t AddWatch(WatchList& list, const WatchDialogValues& values, const std::string& iniPath) {
    std::size_t index = list.AddWatchRow(true, values.sourcePath, BuildDestinationRule(values), values.fileFilter,
                                         values.excludeWords, SubFolderText(values), values.formatCaption);
    SaveWatchList(iniPath, list);
    return index;
}

// Gives the focused row only when its status text is exactly IdleText; no focus, or any other
// status, gives nullopt, the latter after a message.
std::optional<std::size_t> BeginEditWatch(const WatchList& list, UserPrompt& prompt) {
    auto index = list.focusedRow();
    if (!index) return std::nullopt;
    if (list[*index].status != IdleText) {
        prompt.showMessage(ProgramName, "Error, Before you edit this folder watcher, you must stop this folder watcher",
                           MessageIcon::None);
        return std::nullopt;
    }
    return index;
}

void FillWatchDialog(const WatchRow& row, const std::vector<std::string>& formatCaptions, WatchDialogValues& values) {
    values.sourcePath = row.sourcePath;
    ShowDestinationRule(row.convertTo, values.destination);
    values.fileFilter = row.filterPart();
    values.excludeWords = row.excludeWords();
    // Anything other than NoText, an empty text included, counts as including sub-folders.
    values.includeSubFolders = row.subFolder != NoText;
    bool known = std::find(formatCaptions.begin(), formatCaptions.end(), row.destinationFormat) != formatCaptions.end();
    values.formatCaption = known ? row.destinationFormat : std::string();
}

void EndEditWatch(WatchList& list, std::size_t index, const WatchDialogValues& values, const std::string& iniPath) {
    list.UpdateWatchRow(index, list[index].checked, values.sourcePath, BuildDestinationRule(values), values.fileFilter,
                        values.excludeWords, SubFolderText(values), values.formatCaption);
    SaveWatchList(iniPath, list);
}

// Only selected rows change, each told to the changed observer when one is set; the list is saved
// even when no row was selected.
void CheckWatches(WatchList& list, bool checked, const std::string& iniPath) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].selected) continue;
        list[i].checked = checked;
        if (list.changed) list.changed(i);
    }
    SaveWatchList(iniPath, list);
}

void DeleteWatches(WatchList& list, const std::string& iniPath) {
    // Counts down from size-1 to 0, so removing a row never shifts one still to be visited; with
    // three rows i takes 2, 1, 0.
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].selected) list.removeRow(i);
    SaveWatchList(iniPath, list);
}

}  // namespace pictavo::watch
