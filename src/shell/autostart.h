#pragma once

#include <string>

namespace pictavo::shell {

/// Start at log-on as an XDG autostart entry whose Exec is the running executable, present
/// exactly while the option is on.
class Autostart {
public:
    /// entryPath: the desktop entry file; executable: the absolute path it starts.
    Autostart(std::string entryPath, std::string executable)
        : entryPath_(std::move(entryPath)), executable_(std::move(executable)) {}

    /// Writes or deletes the entry. Throws std::runtime_error "Failed to create key <folder>" or
    /// "Failed to set data for 'Pictavo'" when writing fails.
    void apply(bool on) const;
    const std::string& entryPath() const { return entryPath_; }

    /// $XDG_CONFIG_HOME/autostart/pictavo.desktop, else ~/.config/autostart/pictavo.desktop.
    static std::string defaultEntryPath();
    /// The Exec value for a program path, quoted by the desktop-entry rules when needed.
    static std::string execValue(const std::string& executable);

private:
    std::string entryPath_;
    std::string executable_;
};

}  // namespace pictavo::shell
