/*
 * Records, for each source converted in this run, the export folder of its newest success. Entries
 * are kept in a bounded vector with the oldest first, and lookups scan from the newest end.
 * PlannedPicturesFolder works out where a row's pictures would go without creating folders.
 * RowPicturesFolder prefers a recorded folder and falls back to that plan only for file rows.
 */
#include "jobs/converted_pictures.h"

#include "common/paths.h"
#include "engine/export_folder.h"

#include <algorithm>
#include <exception>

namespace pictavo::jobs {

void ConvertedPictures::add(const std::string& source, const std::string& destination) {
    last_ = engine::ExportFolder(destination).path();
    // Dropping the earlier entry for the same source keeps one entry per source and moves it to
    // the newest end.
    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == source; });
    if (same != entries_.end()) entries_.erase(same);
    // Once Kept entries are held, the oldest at the front is dropped before appending, so the size
    // never passes Kept.
    if (entries_.size() >= Kept) entries_.erase(entries_.begin());
    entries_.emplace_back(source, last_);
}

std::string ConvertedPictures::folderOf(const std::string& source) const {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if (entry->first == source) return entry->second;
    return {};
}

std::string ConvertedPictures::newestUnder(const std::string& folder) const {
    // The prefix ends with a separator, so a sibling folder whose name merely begins with this
    // folder's name does not match; the comparison keeps letter case.
    const std::string prefix = paths::withTrailingSeparator(folder);
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if (entry->first.starts_with(prefix)) return entry->second;
    return {};
}

std::string PlannedPicturesFolder(const ManualListRow& row, const std::string& extension,
                                  const DestinationContext& context) {
    if (row.isFolder) {
        // A folder typed as the same-file-path text counts as that choice, as it does in
        // ResolveDestination.
        const bool sameFilePath = row.destination.sameFilePath || row.destination.folder == SameFilePathText;
        if (sameFilePath) return paths::withTrailingSeparator(row.path);
        if (row.destination.folder.empty()) return {};
        return paths::withTrailingSeparator(paths::absoluteFromCurrent(paths::expandHome(row.destination.folder)));
    }
    DestinationContext quiet = context;
    // Working on a copy turns folder creation off for this call only; the caller's context is left
    // as it was.
    quiet.createFolders = false;
    try {
        return engine::ExportFolder(ResolveDestination(row.path, row.destination, extension, "", quiet)).path();
    } catch (const std::exception&) {
        return {};
    }
}

std::string RowPicturesFolder(const ConvertedPictures& pictures, const ManualListRow& row,
                              const std::string& extension, const DestinationContext& context) {
    // A folder row never falls back to the planned folder; with no conversion under it, the answer
    // is empty.
    if (row.isFolder) return pictures.newestUnder(row.path);
    std::string converted = pictures.folderOf(row.path);
    return converted.empty() ? PlannedPicturesFolder(row, extension, context) : converted;
}

}  // namespace pictavo::jobs
