/*
 * Carries out the batch's FileFinder with the discovery library's ThhFindFile. It copies one
 * folder search's settings into the finder and runs it, passing each found file and the stop flag
 * to the callback. It returns the file count, capped to int. Exclude-word matching is passed
 * straight to the library.
 */
#include "jobs/discovery_file_finder.h"

#include "discovery/find_file.h"

#include <algorithm>
#include <climits>

namespace pictavo::jobs {

int DiscoveryFileFinder::Find(const FolderSearch& search,
                              const std::function<void(const std::string& file, bool& stop)>& found) {
    discovery::ThhFindFile finder(pump_);
    finder.Directory = search.directory;
    // The masks go over whole: one that names a file may hold ";" or a line break.
    finder.Filter.clear();
    finder.Patterns = search.masks;
    finder.Recurse = search.recurse;
    finder.ExcludeWords = search.excludeWords;
    // The callback receives the finder's own abort flag, so setting stop there reaches the finder
    // itself.
    finder.Finding = [&found](discovery::ThhFindFile&, const std::string& file, bool& abort) { found(file, abort); };
    finder.Execute();
    // The finder's 64-bit count is capped at INT_MAX rather than wrapping when narrowed to int.
    return static_cast<int>(std::min<std::int64_t>(finder.FileCount(), INT_MAX));
}

bool DiscoveryFileFinder::MatchesExcludeWords(const std::string& text, const std::string& words) {
    return discovery::MatchesExcludeWords(text, words);
}

}  // namespace pictavo::jobs
