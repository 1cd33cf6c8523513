#include "jobs/manual_list.h"

#include "common/paths.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace pictavo::jobs {

namespace {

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

std::string FolderOptionsText(bool includeSubFolders, const std::string& filter, const std::string& excludeWords) {
    std::string text(includeSubFolders ? ConvertSubFoldersWord : NoConvertSubFoldersWord);
    text += "(" + filter + ")";
    if (!excludeWords.empty()) text += "<-" + excludeWords + "->";
    return text;
}

std::string AddFoldersFilter(const std::string& typed) {
    std::string filter = typed;
    for (char& c : filter)
        if (c == ';' || c == ',') c = '\n';
    return filter;
}

bool ManualList::AddManualRow(bool checked, const std::string& path, bool includeSubFolders,
                              const std::string& excludeWords, const std::string& filter, const std::string& rule) {
    struct stat info{};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        services_.prompt.showMessage("Error", "Error, \"" + path + "\" is not exists!", MessageIcon::Error);
        return false;
    }
    bool folder = S_ISDIR(info.st_mode);
    if (!folder && paths::fileName(path).starts_with("~")) return false;

    ManualListRow row;
    row.checked = checked;
    row.path = path;
    row.rule = rule;
    row.isFolder = folder;
    if (folder) row.folderOptions = FolderOptionsText(includeSubFolders, filter, excludeWords);
    if (services_.typeName) row.typeName = services_.typeName(path).substr(0, 80);
    if (!folder) {
        row.size = std::to_string(info.st_size);
        if (services_.formatModifyTime)
            row.modifyTime = services_.formatModifyTime(std::chrono::system_clock::from_time_t(info.st_mtime));
    }
    for (auto& other : rows_) other.selected = other.focused = false;
    row.selected = row.focused = true;
    rows_.push_back(std::move(row));
    return true;
}

void ManualList::setCheckOfSelected(bool checked) {
    for (auto& row : rows_)
        if (row.selected) row.checked = checked;
    refreshStatus();
}

void ManualList::Delete() {
    std::erase_if(rows_, [](const ManualListRow& row) { return row.selected; });
    refreshStatus();
}

void ManualList::SelectAll() {
    for (auto& row : rows_) row.selected = true;
}

void ManualList::InvertSelection() {
    for (auto& row : rows_) row.selected = !row.selected;
}

void ManualList::Sort(int column) {
    bool descending = descending_;
    std::stable_sort(rows_.begin(), rows_.end(), [&](const ManualListRow& a, const ManualListRow& b) {
        auto ca = a.columns(), cb = b.columns();
        size_t k = static_cast<size_t>(std::clamp(column, 0, static_cast<int>(ca.size()) - 1));
        int order = compareIgnoringAsciiCase(ca[k], cb[k]);
        return descending ? order > 0 : order < 0;
    });
    descending_ = !descending_;
}

void ManualList::refreshStatus() {
    int checked = static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return r.checked; }));
    char text[96];
    std::snprintf(text, sizeof text, "Total %d files, %d selected", static_cast<int>(rows_.size()), checked);
    statusText_ = text;
}

}  // namespace pictavo::jobs
