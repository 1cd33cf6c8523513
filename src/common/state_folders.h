#pragma once

#include <string>

namespace pictavo {

/// Where the program keeps what it writes (set.ini, watcher.ini, logs, a user's plugin.bas):
/// $PICTAVO_HOME, else $XDG_CONFIG_HOME/pictavo, else ~/.config/pictavo. Created when missing;
/// ends in "/". Throws std::system_error when it cannot be created.
std::string stateFolder();

/// Where the shipped files lie (help.htm, License.txt, plugin.bas, locale/, the text converter):
/// the executable's folder when it holds them, else the installed share folder. Ends in "/".
std::string resourceFolder();

/// resourceFolder() for an executable in exeFolder: exeFolder when it holds resources, else
/// exeFolder/../share/pictavo when that exists, else the share folder of the configured prefix.
std::string resourceFolderFor(const std::string& exeFolder);

/// The folder of the running executable, with a trailing "/".
std::string executableFolder();
/// The running executable's full path (the autostart entry and the user unit start it).
std::string runningExecutable();

/// Full path of a named file for reading: the state folder's copy when present, else the
/// resource folder's; empty when neither exists.
std::string findReadableFile(const std::string& name);
std::string findReadableFile(const std::string& name, const std::string& stateDir, const std::string& resourceDir);

}  // namespace pictavo
