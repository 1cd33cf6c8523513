/*
 * Holds the rows of the manual list and builds the texts they show. Rows are checked with stat
 * when added; Sort reorders them by one column; Check, Uncheck and Delete take the view's
 * selection, which may be unordered and hold duplicates. Each mutator calls notify with one row's
 * index when only that row changed, or with the list's size when rows were added, removed or
 * reordered.
 */
#include "jobs/manual_list.h"

#include "common/translate.h"
#include "common/paths.h"
#include "discovery/find_file.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sys/stat.h>

namespace pictavo::jobs {

namespace {

// Only A–Z are folded, and bytes are compared unsigned, so bytes from 128 up sort after ASCII. On
// a common prefix the shorter text comes first: "ab" before "abc". Returns -1, 0 or 1.
int compareIgnoringAsciiCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::string ModifyTimeText(TimePoint when, const DateTimeLocale& locale) {
    DateTime local = DateTime::fromTimePoint(when);
    return FormatDateTime(locale.shortDateFormat, local, locale) + "  " + FormatDateTime(locale.shortTimeFormat, local, locale);
}

// {"*.doc", "*.xls"} gives "*.doc\n*.xls"; no masks give an empty text.
std::string FilterText(const std::vector<std::string>& masks) {
    std::string text;
    for (size_t i = 0; i < masks.size(); ++i) {
        if (i > 0) text += '\n';
        text += masks[i];
    }
    return text;
}

// Sub-folders on, masks {"*.doc", "*.xls"} and exclude words "tmp" give
// "Convert(*.doc\n*.xls)<-tmp->".
std::string FolderOptionsText(const FolderOptions& options) {
    std::string text(options.includeSubFolders ? ConvertSubFoldersWord : NoConvertSubFoldersWord);
    text += "(" + FilterText(options.masks) + ")";
    if (!options.excludeWords.empty()) text += "<-" + options.excludeWords + "->";
    return text;
}

std::string DisplayFolderOptionsText(const FolderOptions& options) {
    const std::string_view word = options.includeSubFolders ? ConvertSubFoldersWord : NoConvertSubFoldersWord;
    // FolderOptionsText always begins with the same untranslated word, so cutting off word.size()
    // characters leaves exactly the part that follows it.
    return common::Tr(word) + FolderOptionsText(options).substr(word.size());
}

// "*.doc;*.xls,*.ppt" becomes three lines, one per pattern.
std::string AddFoldersFilter(const std::string& typed) {
    std::string filter = typed;
    for (char& c : filter)
        if (c == ';' || c == ',') c = '\n';
    return filter;
}

FolderOptions AddFoldersOptions(const std::string& typedFilter, const std::string& excludeWords) {
    return {true, discovery::SplitFilter(AddFoldersFilter(typedFilter)), excludeWords};
}

std::optional<size_t> ManualList::AddManualRow(bool checked, const std::string& path, const FolderOptions& folder,
                                               const DestinationChoice& destination) {
    struct stat info{};
    // An empty path or one that stat cannot read gets an error box and no row.
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        // The original program's wording, kept: existing catalogs translate this very text.
        services_.prompt.showMessage(common::Tr("Error"), common::fillText(common::Tr("Error, \"%s\" is not exists!"), {path}),
                                     MessageIcon::Error);
        return std::nullopt;
    }
    bool isFolder = S_ISDIR(info.st_mode);
    // A file whose name starts with "~" is skipped without any message; a folder with such a name
    // is still added.
    if (!isFolder && paths::fileName(path).starts_with("~")) return std::nullopt;

    ManualListRow row;
    row.checked = checked;
    row.path = path;
    row.isFolder = isFolder;
    row.destination = destination;
    if (isFolder) row.folder = folder;
    // The type name is cut to 80 characters.
    if (services_.typeName) row.typeName = services_.typeName(path).substr(0, 80);
    // Only file rows get a size (in bytes, as decimal text) and a modify time; folder rows leave
    // both empty.
    if (!isFolder) {
        row.size = std::to_string(info.st_size);
        if (services_.formatModifyTime)
            row.modifyTime = services_.formatModifyTime(std::chrono::system_clock::from_time_t(info.st_mtime));
    }
    rows_.push_back(std::move(row));
    notify(rows_.size());
    return rows_.size() - 1;
}

void ManualList::setCheck(const RowSet& rows, bool checked) {
    for (size_t index : OrderedRows(rows)) {
        // Indices past the end are ignored. Each row that changes gets its own notification.
        if (index >= rows_.size()) continue;
        rows_[index].checked = checked;
        notify(index);
    }
}

void ManualList::setChecked(size_t row, bool checked) {
    // at() throws std::out_of_range for an index past the end.
    rows_.at(row).checked = checked;
    notify(row);
}

void ManualList::Delete(const RowSet& rows) {
    const RowSet doomed = OrderedRows(rows);
    // The last first, so that the indices still to come stay valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (*it < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*it));
    // One notification covers every removal, and it is sent even when no index was in range.
    notify(rows_.size());
}

void ManualList::setDestination(size_t row, const DestinationChoice& destination) {
    rows_.at(row).destination = destination;
    notify(row);
}

void ManualList::refreshTypeNames() {
    if (!services_.typeName) return;
    // Each row is looked up and notified on its own.
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].typeName = services_.typeName(rows_[i].path).substr(0, 80);
        notify(i);
    }
}

std::vector<size_t> ManualList::Sort(int column) {
    // The direction is read before it is flipped, so the first sort is ascending because
    // descending_ starts false.
    const bool descending = descending_;
    // Each row's column text once, not once per comparison.
    std::vector<std::pair<std::string, size_t>> keyed;
    keyed.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        auto texts = rows_[i].columns();
        // The column is clamped to the six columns: a negative value sorts by path, and 9 sorts by
        // modify time.
        size_t k = static_cast<size_t>(std::clamp(column, 0, static_cast<int>(texts.size()) - 1));
        keyed.emplace_back(std::move(texts[k]), i);
    }
    // A stable sort keeps rows with equal keys in their previous order.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        int order = compareIgnoringAsciiCase(a.first, b.first);
        return descending ? order > 0 : order < 0;
    });
    // order[new position] is the old position. Rows "b", "a", "c" sorted ascending give {1, 0, 2}.
    std::vector<size_t> order;
    std::vector<ManualListRow> sorted;
    order.reserve(rows_.size());
    sorted.reserve(rows_.size());
    for (auto& [text, before] : keyed) {
        order.push_back(before);
        sorted.push_back(std::move(rows_[before]));
    }
    rows_ = std::move(sorted);
    descending_ = !descending_;
    notify(rows_.size());
    return order;
}

void ManualList::restoreRows(std::vector<ManualListRow> rows) {
    // Nothing is appended or notified for an empty list.
    if (rows.empty()) return;
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    notify(rows_.size());
}

std::string ManualList::statusText() const {
    auto checked = std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return r.checked; });
    return common::fillText(common::Tr("Total %d files, %d selected"),
                            {std::to_string(rows_.size()), std::to_string(checked)});
}

}  // namespace pictavo::jobs
