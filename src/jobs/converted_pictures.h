#pragma once

#include "jobs/destination_rule.h"
#include "jobs/manual_list.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pictavo::jobs {

/// Where the pictures of this run's conversions went, so that the window can name the folder and
/// show the pictures. The log keeps naming the destination file, as stored logs expect.
class ConvertedPictures {
public:
    /// A conversion of source to destination succeeded: its pictures are in the export folder.
    void add(const std::string& source, const std::string& destination);
    /// The export folder of the last success since forgetLast(); empty when there was none.
    const std::string& lastFolder() const { return last_; }
    void forgetLast() { last_.clear(); }
    /// The export folder of the last conversion of source; empty when this run made none.
    std::string folderOf(const std::string& source) const;
    /// The export folder of the newest conversion of a file in folder or below it.
    std::string newestUnder(const std::string& folder) const;

    /// A watch runs for months: only the newest conversions are kept.
    static constexpr std::size_t Kept = 2000;

private:
    /// Source and export folder, one entry a source, the newest last.
    std::vector<std::pair<std::string, std::string>> entries_;
    std::string last_;
};

/// Where a row's pictures go, worked out without creating anything: for a file row the export
/// folder itself, for a folder row the folder under which each presentation gets one. Empty when
/// the rule names no folder.
std::string PlannedPicturesFolder(const ManualListRow& row, const std::string& extension,
                                  const DestinationContext& context);

/// The export folder whose pictures show for a row: where this run last converted it (for a
/// folder row, its newest file), else for a file row where its pictures go. Empty when unknown.
std::string RowPicturesFolder(const ConvertedPictures& pictures, const ManualListRow& row,
                              const std::string& extension, const DestinationContext& context);

}  // namespace pictavo::jobs
