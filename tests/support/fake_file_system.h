#pragma once

// The driver's file system: real copies, but a file can be reported busy for a number of
// attempts, waits are recorded instead of slept, and plugin.bas is looked for where a test says.

#include "common/private_temp.h"
#include "engine/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace pictavo::test {

class FakeFileSystem : public engine::FileSystem {
public:
    engine::CopyOutcome copyExclusive(const std::string& from, const std::string& to) override {
        copies.push_back(from + " -> " + to);
        if (busyCopies != 0) {
            if (busyCopies > 0) --busyCopies;
            return engine::CopyOutcome::SharingViolation;
        }
        return engine::CopyFileExclusive(from, to);
    }
    void sleep(std::chrono::milliseconds wait) override { sleeps.push_back(wait.count()); }
    std::string makeWorkFolder() override {
        if (workParent.empty()) {
            workFolders.push_back(uniquePrivateTempFolder("pictavo-test-work-"));
        } else {
            std::string pattern = workParent + "pictavo-test-work-XXXXXX";
            if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
            workFolders.push_back(pattern + "/");
        }
        return workFolders.back();
    }
    std::vector<std::string> pluginFolders() override { return folders; }

    /// Where work folders are made, with its trailing "/"; empty: the system's temporary folder.
    std::string workParent;
    /// Copies reported busy before the file system copies again; negative: busy for ever.
    int busyCopies = 0;
    std::vector<std::string> folders;
    std::vector<std::string> copies;
    std::vector<long long> sleeps;
    std::vector<std::string> workFolders;
};

}  // namespace pictavo::test
