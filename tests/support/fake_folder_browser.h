#pragma once

#include "common/ui_host.h"

#include <string>
#include <utility>
#include <vector>

namespace pictavo::test {

/// Answers every folder dialog with a preset choice (empty: the user cancels) and records where it started.
class FakeFolderBrowser : public FolderBrowser {
public:
    explicit FakeFolderBrowser(std::string choice = {}) : answer(std::move(choice)) {}
    std::string BrowseForFolder(const std::string& startFolder) override {
        startFolders.push_back(startFolder);
        return answer;
    }

    std::string answer;
    std::vector<std::string> startFolders;
};

}  // namespace pictavo::test
