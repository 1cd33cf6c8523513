#pragma once

#include "common/ui_host.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::discovery {

/// Which special entries a search may return; each option is one bit, so that a set is their sum.
enum TAttrOption : unsigned {
    ffReadOnly = 0x01,
    ffHidden = 0x02,
    ffSysFile = 0x04,
    ffVolumeID = 0x08,
    ffDirectory = 0x10,
};

class TAttrOptions {
public:
    constexpr TAttrOptions() = default;
    constexpr TAttrOptions(std::initializer_list<TAttrOption> options) {
        for (TAttrOption option : options) bits_ |= option;
    }
    constexpr bool contains(TAttrOption option) const { return (bits_ & option) != 0; }
    constexpr void include(TAttrOption option) { bits_ |= option; }
    constexpr void exclude(TAttrOption option) { bits_ &= ~static_cast<unsigned>(option); }
    constexpr unsigned bits() const { return bits_; }
    constexpr bool operator==(const TAttrOptions&) const = default;

private:
    unsigned bits_ = 0;
};

/// Lists the entries of a folder, or of a folder tree, whose names match name patterns,
/// filtered by include and exclude words and by attributes.
///
/// On Linux a name beginning with "." is hidden, an entry the user may not write is read-only,
/// and there are no system or volume-label entries. A symbolic link counts as what it points
/// to; a recursive search visits each folder (by device and inode) once, and folders that
/// cannot be read are passed over.
class ThhFindFile {
public:
    using TNotifyEvent = std::function<void(ThhFindFile& Sender)>;
    using TFindingEvent = std::function<void(ThhFindFile& Sender, const std::string& sFindFileName, bool& Abort)>;
    using TNewPathEvent = std::function<void(ThhFindFile& Sender, const std::string& NewPath, bool& Abort)>;

    /// pump, when given, is called to keep the interface alive during long searches.
    explicit ThhFindFile(MessagePump* pump = nullptr);

    TAttrOptions Attributes{ffReadOnly, ffHidden, ffSysFile};
    std::string Directory;
    /// Name patterns separated by ";" or line breaks; "*.*" stands for every name. A pattern whose
    /// extension is three characters without wildcards also matches longer extensions that begin
    /// with them ("*.ppt" finds deck.pptx). An entry several patterns match is found once.
    std::string Filter = "*.*";
    /// More name patterns, each taken whole, searched after those of Filter: a pattern that names
    /// one file may hold ";" or a line break.
    std::vector<std::string> Patterns;
    std::string ExcludeWords;
    std::string IncludeWords;
    bool Recurse = false;
    bool Sorted = true;
    bool StrictRO = false;
    /// Free for the caller (the batch keeps its row index here).
    int Tag = 0;

    TNotifyEvent BeforeExecute;
    TFindingEvent Finding;
    TFindingEvent AllFinding;
    TNotifyEvent AfterExecute;
    TNewPathEvent OnNewPath;

    /// Runs one search; throws std::overflow_error only if a counter would pass 2^63.
    void Execute();

    /// Full paths of the accepted entries (folder with trailing "/" plus name).
    const std::vector<std::string>& Files() const { return files_; }
    std::int64_t FileCount() const { return fileCount_; }
    std::int64_t DirCount() const { return dirCount_; }
    /// Sum of the accepted entries' sizes in bytes .
    /// The sizes are read on the first call after Execute, so a search that nobody asks
    /// the size of needs no look at each file.
    std::int64_t TotalSize() const;

private:
    class Search;

    MessagePump* pump_;
    std::vector<std::string> files_;
    std::int64_t fileCount_ = 0;
    std::int64_t dirCount_ = 0;
    std::vector<std::uint32_t> sizeWeights_;  // per entry of files_: times counted as a file
    mutable std::optional<std::int64_t> totalSize_;
    bool abort_ = false;
};

/// The name patterns of a filter: split at every ";" and every line break (CR, LF or CR LF), not
/// trimmed. An empty filter has none; otherwise n separators give n + 1 patterns.
std::vector<std::string> SplitFilter(std::string_view filter);

/// True when text contains any of the ";"-separated words, each read as a wildcard mask
/// ("*" and "?" and sets) that may match anywhere. Empty words are ignored.
/// Throws MaskError for a word that is not a valid mask.
bool MatchesExcludeWords(const std::string& text, const std::string& words);

/// Finds the files matching filter in folder (after letting the user pick the folder when
/// browse is set) and returns their paths, one per line, each ended by "\n", sorted per folder.
/// A filter without "*" or "?" and without recurse gives folder + filter, unchecked.
/// folder receives the folder searched (with a trailing "/"); foundHandler sees every entry
/// enumerated. browser must be given when browse is set.
std::string FindFilesInFolder(bool browse, std::string& folder, bool recurse, const std::string& filter,
                              const std::string& includeWords, const std::string& excludeWords,
                              const ThhFindFile::TFindingEvent& foundHandler = {},
                              FolderBrowser* browser = nullptr, MessagePump* pump = nullptr);

}  // namespace pictavo::discovery
