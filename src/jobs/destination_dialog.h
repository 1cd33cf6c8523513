#pragma once

#include "common/ui_host.h"
#include "jobs/destination_rule.h"

#include <string>
#include <vector>

namespace pictavo::jobs {

/// The entries of the file-name box of every destination dialog, in order.
std::vector<std::string> DestinationPatternChoices();

/// The label beside the file-name box: "=the file name without file extension" for "*", else
/// "=" and the pattern expanded at that moment ("*" stays "*").
std::string DestinationPreview(const std::string& pattern, const PatternExpander& expand, TimePoint now);

/// The help text of the file-name box: four lines of introduction, then every specifier with its meaning.
std::string DestinationPatternHelp();

/// OK of "Set Destination File Path": a specified path needs its folder. Shows the error box when not.
bool ValidateDestinationDialog(const DestinationChoice& choice, UserPrompt& prompt);

/// OK of "Add Sub-Folders": the source folder, then the destination; both boxes can appear.
bool ValidateAddFoldersDialog(const std::string& sourcePath, const DestinationChoice& choice, UserPrompt& prompt);

/// The history of a dialog's box on entering it: the text goes first unless listed (letter case
/// ignored), also when it is empty.
void RememberInHistory(std::vector<std::string>& items, const std::string& text);

}  // namespace pictavo::jobs
