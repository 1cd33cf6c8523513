#include "watch/watch_list.h"

#include "common/translate.h"
#include "jobs/destination_rule.h"

#include <algorithm>

namespace pictavo::watch {

std::string FileFilterColumn(const WatchFilter& values) {
    return values.excludeWords.empty() ? values.filter : "<-" + values.excludeWords + "->" + values.filter;
}

std::string DisplayStatus(const std::string& status) {
    for (std::string_view word : {IdleText, WatchingText, ConvertingText}) {
        if (status.starts_with(word) && (status.size() == word.size() || status[word.size()] == ' '))
            return common::Tr(word) + common::printableText(status.substr(word.size()));
    }
    return common::printableText(status);
}

std::vector<std::string> WatchRow::displayColumns() const {
    return {sourcePath,        jobs::DisplayDestinationRule(jobs::ParseDestinationRule(convertTo)),
            fileFilterColumn(), common::Tr(subFolder),
            destinationFormat, DisplayStatus(status)};
}

WatchFilter ParseFileFilterColumn(std::string_view column) {
    WatchFilter values;
    size_t arrow = column.find("->");
    values.filter = arrow == std::string_view::npos ? column : column.substr(arrow + 2);
    if (size_t open = column.find("<-"); open != std::string_view::npos) {
        std::string_view words = column.substr(open + 2);
        if (size_t close = words.find("->"); close != std::string_view::npos) values.excludeWords = words.substr(0, close);
    }
    return values;
}

std::size_t WatchList::AddWatchRow(bool checked, const std::string& sourcePath, const std::string& rule,
                                   const std::string& fileFilter, const std::string& excludeWords,
                                   const std::string& subFolderText, const std::string& formatCaption) {
    WatchRow row;
    row.checked = checked;
    row.sourcePath = sourcePath;
    row.convertTo = rule;
    row.fileFilter = {fileFilter, excludeWords};
    row.subFolder = subFolderText == YesText ? YesText : NoText;
    row.destinationFormat = formatCaption;
    row.id = nextId_++;
    rows_.push_back(std::move(row));
    notify(rows_.size());
    return rows_.size() - 1;
}

void WatchList::UpdateWatchRow(std::size_t index, bool checked, const std::string& sourcePath,
                               const std::string& rule, const std::string& fileFilter,
                               const std::string& excludeWords, const std::string& subFolderText,
                               const std::string& formatCaption) {
    WatchRow& row = rows_.at(index);
    row.checked = checked;
    row.sourcePath = sourcePath;
    row.convertTo = rule;
    row.fileFilter = {fileFilter, excludeWords};
    row.subFolder = subFolderText;
    row.destinationFormat = formatCaption;
    row.status = IdleText;
    notify(index);
}

void WatchList::removeRow(std::size_t index) {
    WatchRow& row = rows_.at(index);
    if (row.monitor) {
        row.monitor->setActived(false);
        row.monitor.reset();
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    notify(rows_.size());
}

void WatchList::replaceRows(std::vector<WatchRow> rows) {
    for (auto& row : rows)
        if (row.id == 0) row.id = nextId_++;
    rows_ = std::move(rows);
    notify(rows_.size());
}

void WatchList::setChecked(std::size_t index, bool checked) {
    rows_.at(index).checked = checked;
    notify(index);
}

void WatchList::setStatus(std::size_t index, const std::string& status) {
    rows_.at(index).status = status;
    notify(index);
}

std::optional<std::size_t> WatchList::indexOf(std::uint64_t id) const {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const WatchRow& row) { return row.id == id; });
    if (it == rows_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows_.begin());
}

}  // namespace pictavo::watch
