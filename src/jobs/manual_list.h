#pragma once

#include "common/date_format.h"
#include "common/ui_host.h"
#include "common/clock.h"
#include "common/translate.h"
#include "jobs/destination_rule.h"
#include "jobs/row_set.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::jobs {

inline constexpr std::string_view ConvertSubFoldersWord = N_("Convert");
inline constexpr std::string_view NoConvertSubFoldersWord = N_("No Convert");

/// How a folder row is searched.
struct FolderOptions {
    bool includeSubFolders = false;
    /// The name patterns, each taken whole: a pattern that names one file may hold ";" or a line break.
    std::vector<std::string> masks;
    /// ";"-separated wildcard words; a file whose path matches one is passed over.
    std::string excludeWords;

    bool operator==(const FolderOptions&) const = default;
};

/// The masks as one filter text, a line break between two.
std::string FilterText(const std::vector<std::string>& masks);

/// The "Sub-Folder" text: "Convert" or "No Convert", the filter in parentheses, and the exclude
/// words between "<-" and "->" when there are any.
std::string FolderOptionsText(const FolderOptions& options);
/// FolderOptionsText with its word in the interface language, as the list shows it.
std::string DisplayFolderOptionsText(const FolderOptions& options);

/// One row of the manual list: the check mark, what it converts and how, and the texts it shows.
struct ManualListRow {
    bool checked = true;
    std::string path;
    bool isFolder = false;
    DestinationChoice destination;
    /// Only a folder row is searched; a file row keeps the defaults.
    FolderOptions folder;
    std::string typeName;
    std::string size;
    std::string modifyTime;

    /// The "Convert to" text.
    std::string convertToText() const { return BuildDestinationRule(destination); }
    /// The "Sub-Folder" text; empty for a file row.
    std::string subFolderText() const { return isFolder ? FolderOptionsText(folder) : std::string(); }
    /// The texts of the six columns in order, the path first.
    std::vector<std::string> columns() const {
        return {path, convertToText(), subFolderText(), typeName, size, modifyTime};
    }
    /// The texts the list shows: columns() with markers and words in the interface language.
    std::vector<std::string> displayColumns() const {
        return {path, DisplayDestinationRule(destination), isFolder ? DisplayFolderOptionsText(folder) : std::string(),
                typeName, size, modifyTime};
    }
};

/// The "Modify Time" text: the short date, two spaces, the time without seconds, in the locale's formats.
std::string ModifyTimeText(TimePoint when, const DateTimeLocale& locale);

/// The filter of "Add Folders": every ";" and "," of the typed text becomes a line break.
std::string AddFoldersFilter(const std::string& typed);
/// The options of a row that "Add Folders" adds: sub-folders included, the masks of AddFoldersFilter.
FolderOptions AddFoldersOptions(const std::string& typedFilter, const std::string& excludeWords);

/// The services a row's texts come from; the desktop shell answers the type name from the MIME database.
struct ManualListServices {
    UserPrompt& prompt;
    std::function<std::string(const std::string& path)> typeName{};
    /// The last-change time in the user's short date format, two spaces, the time without seconds.
    std::function<std::string(TimePoint)> formatModifyTime{};
};

/// The checked list of files and folders that the batch converts, without widgets. Selection is
/// the view's: the commands take the rows they act on.
class ManualList {
public:
    explicit ManualList(ManualListServices services) : services_(std::move(services)) {}

    /// Appends a row and gives its index; none for a missing path (after its error box) or a lock file.
    /// folder is kept for a folder only.
    std::optional<std::size_t> AddManualRow(bool checked, const std::string& path, const FolderOptions& folder,
                                            const DestinationChoice& destination);

    /// Check, Uncheck and Delete act on the given rows.
    void Check(const RowSet& rows) { setCheck(rows, true); }
    void Uncheck(const RowSet& rows) { setCheck(rows, false); }
    void Delete(const RowSet& rows);
    /// A check box ticked in the list.
    void setChecked(std::size_t row, bool checked);
    /// Sorts by a column (0 is the path) as text ignoring ASCII case; each call flips the direction.
    /// Gives, for each new position, the row's position before the sort.
    std::vector<std::size_t> Sort(int column);
    /// Appends rows as a saved list held them, texts as they were; nothing is looked up again.
    void restoreRows(std::vector<ManualListRow> rows);
    /// A row's destination, as its dialog was answered.
    void setDestination(std::size_t row, const DestinationChoice& destination);
    /// Every row's type name again, as the shell names it now (after a change of language).
    void refreshTypeNames();

    const std::vector<ManualListRow>& rows() const { return rows_; }
    /// "Total %d files, %d selected": the rows and the checked rows as they are now.
    std::string statusText() const;
    bool descending() const { return descending_; }

    /// Told whenever a row's check mark changes, and when rows come, go or change places (index
    /// is then the list's size).
    std::function<void(std::size_t index)> changed;

private:
    void setCheck(const RowSet& rows, bool checked);
    void notify(std::size_t index) {
        if (changed) changed(index);
    }

    ManualListServices services_;
    std::vector<ManualListRow> rows_;
    bool descending_ = false;
};

}  // namespace pictavo::jobs
