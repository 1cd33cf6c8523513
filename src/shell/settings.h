#pragma once

#include "jobs/job_environment.h"
#include "shell/autostart.h"
#include "shell/ini_file.h"

#include <functional>
#include <string>

namespace pictavo::shell {

inline constexpr const char* SettingsSection = "Veltrana\\Pictavo";
inline constexpr const char* SettingsFileName = "set.ini";

/// The menu flags that are options, in the order a first run writes them.
enum class Flag { AutoRunAtStartup, AutoStartWatchWhenRun, MinimizedTrayIcon, AutoCheckUpdateInformation,
                  DeleteSourceAfterConversion, CreateLogFile };

/// The option store: set.ini in the state folder, written through on every change of the live
/// option state.
class Settings {
public:
    struct Hooks {
        /// Switches the interface language; empty means the language is only recorded.
        std::function<void(const std::string& code)> switchLanguage;
        /// Starts every watch of the watch list.
        std::function<void()> startAllWatches;
    };

    Settings(std::string iniPath, jobs::JobEnvironment& env, Autostart autostart, Hooks hooks = {});

    /// Opens the store and applies every stored key; writes the defaults on a first run. Stops
    /// silently at the first error.
    void LoadSettings();

    // Changes made by the user: each sets the live state and writes its key at once. A refused
    // write throws std::runtime_error; the state keeps the new value.
    void applyFlag(Flag flag, bool on);
    void selectFormat(int index);
    void setWidth(int value);
    void setHeight(int value);
    void setWidthPercent(bool percent);
    void setHeightPercent(bool percent);
    void setKeepAspectRatio(bool keep);
    void setCompressionQuality(int value);
    void setLanguage(const std::string& code);
    /// Catch-up when a watch starts. Its key is read when present and written only when set, so a
    /// first run writes the keys it always wrote.
    void setConvertExistingFilesOnWatchStart(bool on);
    /// 1 to jobs::MaxParallelConversions documents at once; anything else: as many as the machine has cores.
    void setParallelConversions(int count);

    IniFile& file() { return ini_; }
    bool opened() const { return opened_; }

    static const char* keyOf(Flag flag);
    bool flagState(Flag flag) const;

private:
    bool& flagRef(Flag flag);
    void writeInt(const char* key, int value);
    void writeBool(const char* key, bool value) { writeInt(key, value ? 1 : 0); }
    template <class T>
    void update(T& field, T value, const char* key);

    IniFile ini_;
    jobs::JobEnvironment& env_;
    Autostart autostart_;
    Hooks hooks_;
    bool opened_ = false;
};

}  // namespace pictavo::shell
