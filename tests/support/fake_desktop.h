#pragma once

// The desktop's file dialog and opener answered in advance, for tests of the window.

#include "gui/dialog_hosts.h"

#include <string>
#include <vector>

namespace pictavo::test {

/// Answers "Add Files" with preset files (none: the user cancels) and records the type lists offered.
class FakeFileChooser : public gui::FileChooser {
public:
    std::vector<std::string> chooseFiles(const std::vector<gui::FileFilterChoice>& filters, std::string& filter) override {
        offered.push_back(filters);
        shownFirst.push_back(filter);
        if (!answerFilter.empty()) filter = answerFilter;
        return answer;
    }

    std::vector<std::string> answer;
    /// The patterns of the choice the user leaves selected; empty: the one shown first.
    std::string answerFilter;
    std::vector<std::vector<gui::FileFilterChoice>> offered;
    /// The patterns of the choice shown first, per call.
    std::vector<std::string> shownFirst;
};

/// Records every address handed to the desktop; with works off, nothing could open it.
class FakeDesktopOpener : public DesktopOpener {
public:
    bool open(const std::string& address) override {
        opened.push_back(address);
        return works;
    }

    std::vector<std::string> opened;
    bool works = true;
};

}  // namespace pictavo::test
