/*
 * Keeps the filters the dialogs remember in the settings file. It also works out the full list of
 * files a multi-select dialog chose, adding names typed into its name box. typedFileNames splits
 * the typed text, and chosenFiles checks each name against the file system.
 */
#include "gui/file_filters.h"

#include "common/paths.h"
#include "common/translate.h"
#include "common/ui_host.h"
#include "shell/settings.h"

#include <algorithm>
#include <exception>
#include <sys/stat.h>

namespace pictavo::gui {

std::string rememberedFilter(shell::Settings& settings, const char* key, const std::string& fallback) {
    const std::string stored = settings.file().readString(shell::SettingsSection, key, "");
    // An empty stored value counts as nothing stored.
    return stored.empty() ? fallback : stored;
}

void rememberFilter(shell::Settings& settings, const char* key, const std::string& filter, UserPrompt& prompt) {
    // An empty filter is never stored, and an unchanged one is not written again.
    if (filter.empty() || settings.file().read(shell::SettingsSection, key) == filter) return;
    try {
        settings.file().write(shell::SettingsSection, key, filter);
    } catch (const std::exception& e) {
        prompt.showMessage(common::Tr("Error"), e.what(), MessageIcon::Error);
    }
}

std::vector<std::string> typedFileNames(const std::string& text) {
    std::vector<std::string> names;
    // For example, photo.jpg gives one name, "a.jpg" "b.png" gives two, and a last opening quote
    // with no closing one is dropped.
    if (text.find('"') == std::string::npos) {
        if (!text.empty()) names.push_back(text);
        return names;
    }
    for (std::size_t open = text.find('"'); open != std::string::npos;) {
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        // Two quotes side by side enclose an empty name, which is skipped.
        if (close > open + 1) names.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    return names;
}

std::vector<std::string> chosenFiles(const std::vector<std::string>& reported, const std::string& typed,
                                     const std::string& folder) {
    std::vector<std::string> files = reported;
    for (const auto& name : typedFileNames(typed)) {
        const std::string path = name.starts_with("/") ? name : paths::withTrailingSeparator(folder) + name;
        struct stat info {};
        // Missing names and anything that is not a regular file, such as a folder, are skipped
        // without a message.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Compared as whole path strings, so a typed name already reported under the same path is
        // not added twice.
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
    return files;
}

}  // namespace pictavo::gui
