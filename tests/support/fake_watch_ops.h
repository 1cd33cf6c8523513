#pragma once

#include "watch/inotify_tree.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pictavo::test {

/// A folder tree in memory; records the watches it hands out.
class FakeWatchOps : public watch::WatchOps {
public:
    std::map<std::string, std::vector<Entry>> folders;  // full path with "/" -> entries
    std::map<std::string, int> watches;
    std::vector<int> removed;
    int nextWd = 1;
    int watchLimit = 1000;

    int addWatch(const std::string& folder, std::uint32_t) override {
        std::string key = folder.back() == '/' ? folder : folder + "/";
        if (!folders.count(key)) return -ENOENT;
        if (auto it = watches.find(key); it != watches.end()) return it->second;
        if (static_cast<int>(watches.size()) >= watchLimit) return -ENOSPC;
        return watches[key] = nextWd++;
    }
    void removeWatch(int wd) override { removed.push_back(wd); }
    std::vector<Entry> list(const std::string& folder) override {
        std::string key = folder.back() == '/' ? folder : folder + "/";
        return folders.count(key) ? folders[key] : std::vector<Entry>{};
    }
    int wd(const std::string& folder) { return watches.at(folder); }
    /// Modification times by full path; a file not listed here is old (the epoch).
    std::map<std::string, std::int64_t> modified;
    std::int64_t modifiedNs(const std::string& path) override {
        auto it = modified.find(path);
        return it == modified.end() ? 0 : it->second;
    }
};

}  // namespace pictavo::test
