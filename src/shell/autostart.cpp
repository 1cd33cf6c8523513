#include "shell/autostart.h"

#include "common/translate.h"
#include "common/atomic_file.h"
#include "common/create_folders.h"
#include "common/paths.h"
#include "common/version.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace pictavo::shell {

std::string Autostart::defaultEntryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = config && *config ? std::string(config) : paths::expandHome("~/.config");
    return paths::withTrailingSeparator(base) + "autostart/pictavo.desktop";
}

std::string Autostart::execValue(const std::string& executable) {
    // The Exec key splits at blanks and gives meaning to a few characters; a path that holds one
    // is quoted, with the characters that stay special inside quotes escaped.
    if (executable.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos) return executable;
    std::string quoted = "\"";
    for (char c : executable) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

void Autostart::apply(bool on) const {
    if (!on) {
        unlink(entryPath_.c_str());
        return;
    }
    std::string folder = paths::folderOf(entryPath_);
    try {
        createFolders(folder);
    } catch (const std::exception&) {
        throw std::runtime_error(common::fillText(common::Tr("Failed to create key %s"), {folder}));
    }
    // The escaping of the Exec value doubles backslashes once more for the desktop file's strings.
    std::string exec;
    for (char c : execValue(executable_)) {
        exec += c;
        if (c == '\\') exec += '\\';
    }
    std::string entry = "[Desktop Entry]\nType=Application\nName=Pictavo\nExec=" + exec + "\nX-GNOME-Autostart-enabled=true\n";
    try {
        writeFileAtomically(entryPath_, entry);
    } catch (const std::exception&) {
        throw std::runtime_error(common::fillText(common::Tr("Failed to set data for '%s'"), {ProgramName}));
    }
}

}  // namespace pictavo::shell
