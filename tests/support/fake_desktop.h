#pragma once

// The desktop's file dialog and opener answered in advance, for tests of the window.

#include "gui/dialog_hosts.h"

#include <string>
#include <vector>

namespace pictavo::test {

/// Answers "Add Files" with preset files (none: the user cancels) and records the type lists offered.
class FakeFileChooser : public gui::FileChooser {
public:
    std::vector<std::string> chooseFiles(const std::vector<gui::FileFilterChoice>& filters) override {
        offered.push_back(filters);
        return answer;
    }

    std::vector<std::string> answer;
    std::vector<std::vector<gui::FileFilterChoice>> offered;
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
