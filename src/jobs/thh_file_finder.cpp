/*
 * Adapts ThhFindFile to the folder search: the search fields are copied over, each file found is
 * passed to the callback, which can set stop to end the search, and the number of files is
 * returned.
 */
#include "jobs/thh_file_finder.h"

#include "discovery/find_file.h"

#include <algorithm>
#include <climits>

namespace pictavo::jobs {

int ThhFileFinder::Find(const FolderSearch& search,
                        const std::function<void(const std::string& file, bool& stop)>& found) {
    ThhFindFile finder(pump_);
    finder.Directory = search.directory;
    finder.Filter = search.filter;
    finder.Recurse = search.recurse;
    finder.ExcludeWords = search.excludeWords;
    finder.Finding = [&found](ThhFindFile&, const std::string& file, bool& abort) { found(file, abort); };
    finder.Execute();
    // The file count is clamped to INT_MAX so that it fits the int result.
    return static_cast<int>(std::min<std::int64_t>(finder.FileCount(), INT_MAX));
}

bool ThhFileFinder::MatchesExcludeWords(const std::string& text, const std::string& words) {
    return pictavo::MatchesExcludeWords(text, words);
}

}  // namespace pictavo::jobs
