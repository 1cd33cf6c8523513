#pragma once

#include <string>
#include <vector>

namespace pictavo {
class UserPrompt;
}
namespace pictavo::shell {
class Settings;
}

namespace pictavo::gui {

/// set.ini keys of our own: the patterns last chosen in "Add Files", and the filter last used in
/// "Add Sub-Folders" or a watch dialog.
inline constexpr const char* AddFilesFilterKey = "Add Files Filter";
inline constexpr const char* SourceFilterKey = "Source File Filter";

/// The filter stored under key; fallback when none is.
std::string rememberedFilter(shell::Settings& settings, const char* key, const std::string& fallback);
/// Stores the filter under key; a refused write is shown in a box, as every refused option is.
void rememberFilter(shell::Settings& settings, const char* key, const std::string& filter, UserPrompt& prompt);

/// The names typed in a file dialog's name box: each quoted one, or the whole text when it holds
/// no quotation mark. Empty names are left out.
std::vector<std::string> typedFileNames(const std::string& text);

/// What a multi-select file dialog returns: the files it reports, then every typed name (relative
/// to folder) that is an existing file and not among them. The dialog itself drops typed names
/// that its current type filter hides.
std::vector<std::string> chosenFiles(const std::vector<std::string>& reported, const std::string& typed,
                                     const std::string& folder);

}  // namespace pictavo::gui
