#pragma once

#include "common/date_format.h"
#include "common/ui_host.h"
#include "common/clock.h"

#include <functional>
#include <string>
#include <vector>

namespace pictavo::jobs {

inline constexpr std::string_view ConvertSubFoldersWord = "Convert";
inline constexpr std::string_view NoConvertSubFoldersWord = "No Convert";

/// One row of the manual list: the check mark and the six column texts.
struct ManualListRow {
    bool checked = true;
    std::string path;
    std::string rule;
    /// Empty for a file row.
    std::string folderOptions;
    std::string typeName;
    std::string size;
    std::string modifyTime;
    bool isFolder = false;
    bool selected = false;
    bool focused = false;

    /// The texts of the columns in order, the path first.
    std::vector<std::string> columns() const { return {path, rule, folderOptions, typeName, size, modifyTime}; }
};

/// The "Modify Time" text: the short date, two spaces, the time without seconds, in the locale's formats.
std::string ModifyTimeText(TimePoint when, const DateTimeLocale& locale);

/// "Convert" or "No Convert", the filter in parentheses, and the exclude words between arrows when given.
std::string FolderOptionsText(bool includeSubFolders, const std::string& filter, const std::string& excludeWords);

/// The filter of "Add Folders": every ";" and "," of the typed text becomes a line break.
std::string AddFoldersFilter(const std::string& typed);

/// The services a row's texts come from; the desktop shell answers the type name from the MIME database.
struct ManualListServices {
    UserPrompt& prompt;
    std::function<std::string(const std::string& path)> typeName;
    /// The last-change time in the user's short date format, two spaces, the time without seconds.
    std::function<std::string(TimePoint)> formatModifyTime;
};

/// The checked list of files and folders that the batch converts, without widgets.
class ManualList {
public:
    explicit ManualList(ManualListServices services) : services_(std::move(services)) {}

    bool AddManualRow(bool checked, const std::string& path, bool includeSubFolders, const std::string& excludeWords,
                      const std::string& filter, const std::string& rule);

    void Check() { setCheckOfSelected(true); }
    void Uncheck() { setCheckOfSelected(false); }
    void Delete();
    void SelectAll();
    void InvertSelection();
    /// Sorts by a column (0 is the path) as text ignoring ASCII case; each call flips the direction.
    void Sort(int column);

    std::vector<ManualListRow>& rows() { return rows_; }
    const std::vector<ManualListRow>& rows() const { return rows_; }
    /// "Total %d files, %d selected", refreshed only by Check, Uncheck and Delete.
    const std::string& statusText() const { return statusText_; }
    bool descending() const { return descending_; }

private:
    void setCheckOfSelected(bool checked);
    void refreshStatus();

    ManualListServices services_;
    std::vector<ManualListRow> rows_;
    std::string statusText_;
    bool descending_ = false;
};

}  // namespace pictavo::jobs
