/*
 * A FileFinder for tests that lists real folders. Find hands the matching files to a callback in
 * sorted order until the callback asks to stop. MatchesExcludeWords tells whether a text contains
 * any word from a list.
 */
#pragma once

#include "common/mask_match.h"
#include "jobs/batch_runner.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <functional>
#include <string>
#include <vector>

namespace pictavo::test {

/// Lists a folder (and its sub-folders) by masks, as name patterns, sorted.
class FakeFileFinder : public jobs::FileFinder {
public:
    int Find(const jobs::FolderSearch& search,
             const std::function<void(const std::string&, bool&)>& found) override {
        namespace fs = std::filesystem;
        std::vector<std::string> files;
        std::error_code ec;
        // Only regular files count, and each file is taken once, on the first mask that matches
        // its name.
        auto consider = [&](const fs::directory_entry& entry) {
            if (!entry.is_regular_file()) return;
            std::string name = entry.path().filename().string();
            for (const std::string& mask : search.masks) {
                if (Mask(mask, Mask::Syntax::NamePattern).matches(name)) {
                    files.push_back(entry.path().string());
                    break;
                }
            }
        };
        // Errors go to ec, so a folder that cannot be opened lists nothing and Find returns 0.
        if (search.recurse) {
            for (auto& e : fs::recursive_directory_iterator(search.directory, ec)) consider(e);
        } else {
            for (auto& e : fs::directory_iterator(search.directory, ec)) consider(e);
        }
        // Full paths are sorted, so the order does not depend on how the directory lists its
        // entries.
        std::sort(files.begin(), files.end());
        int count = 0;
        for (const auto& f : files) {
            bool stop = false;
            // The count includes the file at which found asks to stop.
            ++count;
            found(f, stop);
            if (stop) break;
        }
        return count;
    }
    bool MatchesExcludeWords(const std::string& text, const std::string& words) override {
        size_t start = 0;
        while (start <= words.size()) {
            // Words are split at ';', CR and LF. Empty words, as in "a;;b" or an empty list, are
            // skipped. Each word is matched case-sensitively as the shell pattern *word*, so
            // wildcards inside a word keep their meaning.
            size_t end = words.find_first_of(";\r\n", start);
            if (end == std::string::npos) end = words.size();
            std::string word = words.substr(start, end - start);
            if (!word.empty() && fnmatch(("*" + word + "*").c_str(), text.c_str(), 0) == 0) return true;
            start = end + 1;
        }
        return false;
    }
};

}  // namespace pictavo::test
