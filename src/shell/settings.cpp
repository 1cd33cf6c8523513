/*
 * Keeps set.ini and the live options in env_ in step. Each setter changes its field in
 * env_.options and then writes its key through IniFile, which replaces the file on each write;
 * update() skips unchanged values. LoadSettings runs stored values back through the same setters
 * or, when the section is empty, writes the defaults in one batch. keyOf and flagRef map each Flag
 * to its key and to its live field, and the hooks let loading switch the language and start the
 * watches.
 */
#include "shell/settings.h"

#include "jobs/command_line.h"

#include <algorithm>
#include <exception>

namespace pictavo::shell {

namespace {

// These strings are the key names inside set.ini; changing one leaves the values stored under the
// old name unread.
constexpr const char* LanguageKey = "Language";
constexpr const char* FormatKey = "Manual Destination File Format";
constexpr const char* DelimiterKey = "Text File Delimited Format";
constexpr const char* WidthKey = "Jpeg Width";
constexpr const char* HeightKey = "Jpeg Height";
// "Precent" as earlier versions wrote these keys into set.ini, so that their files still read.
constexpr const char* WidthPercentKey = "Jpeg Width Is Precent";
constexpr const char* HeightPercentKey = "Jpeg Height Is Precent";
constexpr const char* KeepAspectKey = "Jpeg Keep Aspect Ratio";
constexpr const char* QualityKey = "Jpeg Compression Quality";
constexpr const char* CatchUpKey = "Convert Existing Files When Watch Starts";
constexpr const char* RestartOfficeKey = "Restart Office After Documents";
constexpr const char* ParallelKey = "Parallel Conversions";

// Anything outside 1 to MaxParallelConversions becomes 0, the setting for as many as the machine
// has cores: -3 and 0 both give 0.
int parallelSetting(int count) { return count >= 1 && count <= jobs::MaxParallelConversions ? count : 0; }

// Same order as the Flag enum; a first run writes the flag keys in this order.
constexpr Flag AllFlags[] = {Flag::AutoRunAtStartup,           Flag::AutoStartWatchWhenRun,
                             Flag::MinimizedTrayIcon,          Flag::AutoCheckUpdateInformation,
                             Flag::DeleteSourceAfterConversion, Flag::CreateLogFile};

}  // namespace

Settings::Settings(std::string iniPath, jobs::JobEnvironment& env, Autostart autostart, Hooks hooks)
    : ini_(std::move(iniPath)), env_(env), autostart_(std::move(autostart)), hooks_(std::move(hooks)) {}

const char* Settings::keyOf(Flag flag) {
    switch (flag) {
    case Flag::AutoRunAtStartup: return "Auto Run At Startup";
    case Flag::AutoStartWatchWhenRun: return "Auto Start Watch When Run";
    case Flag::MinimizedTrayIcon: return "Minimized TrayIcon";
    case Flag::AutoCheckUpdateInformation: return "Auto Check Update Information";
    case Flag::DeleteSourceAfterConversion: return "Delete Source File After Conversion";
    case Flag::CreateLogFile: return "Create Log File";
    }
    return "";
}

// Returns a reference into env_.options.flags, so applyFlag writes and flagState reads the live
// field itself.
bool& Settings::flagRef(Flag flag) {
    auto& f = env_.options.flags;
    switch (flag) {
    case Flag::AutoRunAtStartup: return f.autoRunAtStartup;
    case Flag::AutoStartWatchWhenRun: return f.autoStartWatchWhenRun;
    case Flag::MinimizedTrayIcon: return f.minimizedTrayIcon;
    case Flag::AutoCheckUpdateInformation: return f.autoCheckUpdateInformation;
    case Flag::DeleteSourceAfterConversion: return f.deleteSourceAfterConversion;
    case Flag::CreateLogFile: return f.createLogFile;
    }
    return f.createLogFile;
}

bool Settings::flagState(Flag flag) const { return const_cast<Settings*>(this)->flagRef(flag); }

void Settings::writeInt(const char* key, int value) { ini_.write(SettingsSection, key, std::to_string(value)); }

// The field is set before the write; when the write throws, the field keeps the new value and the
// autostart entry is not applied. The key is written even when the value did not change.
void Settings::applyFlag(Flag flag, bool on) {
    flagRef(flag) = on;
    writeBool(keyOf(flag), on);
    if (flag == Flag::AutoRunAtStartup) autostart_.apply(on);
}

// The format's code is stored, not its index; LoadSettings turns it back into an index with
// SelectFormatByCode.
void Settings::selectFormat(int index) {
    env_.options.formatIndex = index;
    ini_.write(SettingsSection, FormatKey, engine::FormatCodeAt(env_.formats, index));
}

/// Writes only a value that changed, so a control that reports its own value back costs nothing.
template <class T>
void Settings::update(T& field, T value, const char* key) {
    if (field == value) return;
    field = value;
    writeInt(key, static_cast<int>(value));
}

void Settings::setWidth(int value) { update(env_.options.image.width, value, WidthKey); }
void Settings::setHeight(int value) { update(env_.options.image.height, value, HeightKey); }
void Settings::setWidthPercent(bool percent) { update(env_.options.image.widthPercent, percent, WidthPercentKey); }
void Settings::setHeightPercent(bool percent) { update(env_.options.image.heightPercent, percent, HeightPercentKey); }
void Settings::setKeepAspectRatio(bool keep) { update(env_.options.image.keepAspectRatio, keep, KeepAspectKey); }

void Settings::setCompressionQuality(int value) {
    // The quality field holds 1 to 100 only.
    update(env_.options.image.compressionQuality, std::clamp(value, 1, 100), QualityKey);
}

void Settings::setLanguage(const std::string& code) {
    env_.options.language = code;
    // The hook runs before the write, so the interface switches even when set.ini refuses the new
    // code.
    if (hooks_.switchLanguage) hooks_.switchLanguage(code);
    ini_.write(SettingsSection, LanguageKey, code);
}

void Settings::setConvertExistingFilesOnWatchStart(bool on) {
    env_.options.flags.convertExistingFilesOnWatchStart = on;
    writeBool(CatchUpKey, on);
}

void Settings::setParallelConversions(int count) {
    // The normalized count is both kept and written, so a count above the maximum is saved as 0.
    env_.options.parallelConversions = parallelSetting(count);
    writeInt(ParallelKey, env_.options.parallelConversions);
}

void Settings::LoadSettings() {
    // Set first, so opened() is true even when loading stops at an error.
    opened_ = true;
    try {
        // A section without keys counts as a first run.
        if (ini_.sectionHasKeys(SettingsSection)) {
            std::string language = ini_.readString(SettingsSection, LanguageKey, "");
            if (!language.empty()) setLanguage(language);
            // Each flag defaults to its live value, and applyFlag writes every flag key back and
            // applies the autostart entry on every load.
            for (Flag flag : AllFlags) applyFlag(flag, ini_.readBool(SettingsSection, keyOf(flag), flagState(flag)));
            // A missing or empty format key keeps the current formatIndex.
            if (auto code = ini_.read(SettingsSection, FormatKey); code && !code->empty())
                jobs::SelectFormatByCode(env_, *code);
            int delimiter = ini_.readInteger(SettingsSection, DelimiterKey, env_.options.job.textDelimiter);
            // A value outside 0 to TextDelimiterCount-1 is kept as -1; the delimiter is never
            // written back here.
            env_.options.job.textDelimiter = delimiter >= 0 && delimiter < jobs::TextDelimiterCount ? delimiter : -1;
            auto& image = env_.options.image;
            // The setters write only changed values, so a stored value read back costs no write; a
            // stored quality of 0 is clamped to 1 and written.
            setWidth(ini_.readInteger(SettingsSection, WidthKey, image.width));
            setHeight(ini_.readInteger(SettingsSection, HeightKey, image.height));
            setWidthPercent(ini_.readBool(SettingsSection, WidthPercentKey, image.widthPercent));
            setHeightPercent(ini_.readBool(SettingsSection, HeightPercentKey, image.heightPercent));
            setKeepAspectRatio(ini_.readBool(SettingsSection, KeepAspectKey, image.keepAspectRatio));
            setCompressionQuality(ini_.readInteger(SettingsSection, QualityKey, image.compressionQuality));
            // Set directly, not through its setter, so loading never writes this key.
            env_.options.flags.convertExistingFilesOnWatchStart =
                ini_.readBool(SettingsSection, CatchUpKey, env_.options.flags.convertExistingFilesOnWatchStart);
            // Like the catch-up key: read when present, never written by a first run. A negative
            // count is no count; the office then keeps its default bound.
            if (int documents = ini_.readInteger(SettingsSection, RestartOfficeKey, -1); documents >= 0)
                env_.options.restartOfficeAfterDocuments = documents;
            // Normalized like setParallelConversions but not written back.
            env_.options.parallelConversions = parallelSetting(
                ini_.readInteger(SettingsSection, ParallelKey, env_.options.parallelConversions));
        } else {
            const auto& o = env_.options;
            auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
            // The defaults go in one write; the language, catch-up, office restart and parallel
            // keys are not among them.
            std::vector<std::pair<std::string, std::string>> keys;
            for (Flag f : AllFlags) keys.emplace_back(keyOf(f), flag(flagState(f)));
            keys.emplace_back(FormatKey, engine::FormatCodeAt(env_.formats, o.formatIndex));
            keys.emplace_back(DelimiterKey, std::to_string(o.job.textDelimiter));
            keys.emplace_back(WidthKey, std::to_string(o.image.width));
            keys.emplace_back(HeightKey, std::to_string(o.image.height));
            keys.emplace_back(WidthPercentKey, flag(o.image.widthPercent));
            keys.emplace_back(HeightPercentKey, flag(o.image.heightPercent));
            keys.emplace_back(KeepAspectKey, flag(o.image.keepAspectRatio));
            keys.emplace_back(QualityKey, std::to_string(o.image.compressionQuality));
            ini_.write(SettingsSection, keys);
        }
        // Reached from both branches; skipped when an earlier step threw.
        if (env_.options.flags.autoStartWatchWhenRun && hooks_.startAllWatches) hooks_.startAllWatches();
    } catch (const std::exception&) {
        // The load stops where the store failed; the remaining options keep their defaults.
    }
}

}  // namespace pictavo::shell
