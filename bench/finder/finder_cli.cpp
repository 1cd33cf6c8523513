// finder_cli generate DIR               write the benchmark tree below DIR
// finder_cli search DIR FILTER [--unsorted]   print every path found, recursively
#include "bench_tree.h"
#include "discovery/find_file.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    try {
        // generate takes exactly one argument, the target folder.
        if (argc == 3 && std::strcmp(argv[1], "generate") == 0) {
            pictavo::bench::generateTree(argv[2]);
            return 0;
        }
        // search takes a folder, a filter and an optional flag.
        if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "search") == 0) {
            pictavo::discovery::ThhFindFile finder;
            finder.Directory = argv[2];
            finder.Filter = argv[3];
            finder.Recurse = true;
            // A fifth argument other than --unsorted is accepted silently and leaves the search
            // sorted.
            finder.Sorted = !(argc == 5 && std::strcmp(argv[4], "--unsorted") == 0);
            finder.Execute();
            // Each path is written byte for byte with fwrite and ended by a newline, so no format
            // string ever touches it.
            for (const std::string& path : finder.Files()) {
                std::fwrite(path.data(), 1, path.size(), stdout);
                std::fputc('\n', stdout);
            }
            return 0;
        }
    } catch (const std::exception& e) {
        // Exceptions from generating or searching end the program with code 1.
        std::fprintf(stderr, "finder_cli: %s\n", e.what());
        return 1;
    }
    // Any argument shape not matched above, including a known mode with the wrong count, falls
    // through to usage and code 2.
    std::fprintf(stderr, "usage: finder_cli generate DIR | search DIR FILTER [--unsorted]\n");
    return 2;
}
