/*
 * Saves the main window's position, maximised flag, splitter parts and column widths in the
 * settings section of an ini file, and reads them back. Number lists are stored as comma-separated
 * text through JoinNumbers and SplitNumbers. ReadWindowState falls back to each field's default
 * when a key is missing. WriteWindowState passes all nine keys to a single write call.
 */
#include "shell/window_state.h"

#include "common/strict_int.h"
#include "shell/settings.h"

namespace pictavo::shell {

namespace {

constexpr const char* LeftKey = "Window Left";
constexpr const char* TopKey = "Window Top";
constexpr const char* WidthKey = "Window Width";
constexpr const char* HeightKey = "Window Height";
constexpr const char* MaximizedKey = "Window Maximized";
constexpr const char* ManualSplitterKey = "Manual Splitter";
constexpr const char* WatchSplitterKey = "Watch Splitter";
constexpr const char* ManualColumnsKey = "Manual Columns";
constexpr const char* WatchColumnsKey = "Watch Columns";

}  // namespace

std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (int number : numbers) {
        // A comma only between numbers; an empty list gives "".
        if (!text.empty()) text += ',';
        text += std::to_string(number);
    }
    return text;
}

std::vector<int> SplitNumbers(const std::string& text) {
    std::vector<int> numbers;
    // Empty text means an empty list, not a list failing on one empty part.
    if (text.empty()) return numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last part comma is npos; npos - start is then larger than the rest, and substr
        // stops at the end of the text.
        auto number = TryStrToInt(std::string_view(text).substr(start, comma - start));
        // One part TryStrToInt rejects empties the whole list, so a partly read list is never
        // returned.
        if (!number) return {};
        numbers.push_back(*number);
        if (comma == std::string::npos) return numbers;
        start = comma + 1;
    }
}

WindowState ReadWindowState(const IniFile& ini) {
    WindowState state;
    // A missing key leaves 0, which for width or height makes hasPlace false.
    state.left = ini.readInteger(SettingsSection, LeftKey, 0);
    state.top = ini.readInteger(SettingsSection, TopKey, 0);
    state.width = ini.readInteger(SettingsSection, WidthKey, 0);
    state.height = ini.readInteger(SettingsSection, HeightKey, 0);
    state.maximized = ini.readBool(SettingsSection, MaximizedKey, false);
    // A missing key reads as "" and so as an empty list.
    state.manualSplitter = SplitNumbers(ini.readString(SettingsSection, ManualSplitterKey, ""));
    state.watchSplitter = SplitNumbers(ini.readString(SettingsSection, WatchSplitterKey, ""));
    state.manualColumns = SplitNumbers(ini.readString(SettingsSection, ManualColumnsKey, ""));
    state.watchColumns = SplitNumbers(ini.readString(SettingsSection, WatchColumnsKey, ""));
    return state;
}

void WriteWindowState(IniFile& ini, const WindowState& state) {
    ini.write(SettingsSection, {{LeftKey, std::to_string(state.left)},
                                {TopKey, std::to_string(state.top)},
                                {WidthKey, std::to_string(state.width)},
                                {HeightKey, std::to_string(state.height)},
                                {MaximizedKey, state.maximized ? "1" : "0"},
                                {ManualSplitterKey, JoinNumbers(state.manualSplitter)},
                                {WatchSplitterKey, JoinNumbers(state.watchSplitter)},
                                {ManualColumnsKey, JoinNumbers(state.manualColumns)},
                                {WatchColumnsKey, JoinNumbers(state.watchColumns)}});
}

}  // namespace pictavo::shell
