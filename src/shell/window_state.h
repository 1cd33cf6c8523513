#pragma once

#include "shell/ini_file.h"

#include <string>
#include <vector>

namespace pictavo::shell {

/// Where the main window stood and how it was divided when it last closed; kept in set.ini beside
/// the options, as plain numbers.
struct WindowState {
    /// The window's place when not maximised; a width or height of 0 means none is stored.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    /// The parts of each page's splitter, top to bottom.
    std::vector<int> manualSplitter;
    std::vector<int> watchSplitter;
    /// The columns of each page's list, left to right.
    std::vector<int> manualColumns;
    std::vector<int> watchColumns;

    bool hasPlace() const { return width > 0 && height > 0; }
    bool operator==(const WindowState&) const = default;
};

/// The stored state; a key that is missing or not a number leaves its default.
WindowState ReadWindowState(const IniFile& ini);
/// Writes every key in one replacement of the file. Throws as IniFile::write does.
void WriteWindowState(IniFile& ini, const WindowState& state);

/// "300,200" for {300, 200}.
std::string JoinNumbers(const std::vector<int>& numbers);
/// The numbers of a text JoinNumbers wrote; empty when any part is not a number.
std::vector<int> SplitNumbers(const std::string& text);

}  // namespace pictavo::shell
