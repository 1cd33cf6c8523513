/*
 * Builds the fixed file tree that the finder benchmarks and finder_cli search: group folders
 * holding talks folders, each filled with empty files whose extensions cycle through four kinds. A
 * talks folder that already exists is accepted, and files are opened without truncation, so a
 * second call over the same root reuses what is there.
 */
#include "bench_tree.h"

#include "common/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::bench {

std::string generateTree(const std::string& root) {
    // A slash is appended only when missing, so "x" and "x/" both give "x/".
    std::string base = root.back() == '/' ? root : root + "/";
    static const char* const extensions[] = {".ppt", ".PPTX", ".txt", ".jpg"};
    std::filesystem::create_directories(base);
    for (int group = 0; group < 10; ++group) {
        std::string groupDir = base + "group" + std::to_string(group) + "/";
        ::mkdir(groupDir.c_str(), 0755);
        for (int folder = 0; folder < 100; ++folder) {
            std::string dir = groupDir + "talks " + std::to_string(folder) + "/";
            if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot create " + dir);
            for (int file = 0; file < 100; ++file) {
                // The extension is chosen by file % 4: deck_0 is .ppt, deck_1 .PPTX, deck_2 .txt,
                // deck_3 .jpg, and the cycle repeats from deck_4. That gives 25 files of each kind
                // per folder.
                std::string path = dir + "deck_" + std::to_string(file) + extensions[file % 4];
                // The file is only created, never written; only the success of the open is
                // checked.
                if (!UniqueFd(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)))
                    throw std::runtime_error("cannot create " + path);
            }
        }
    }
    return base;
}

}  // namespace pictavo::bench
