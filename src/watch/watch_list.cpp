#include "watch/watch_list.h"

#include "common/text_between.h"

#include <algorithm>

namespace pictavo::watch {

std::string WatchRow::filterPart() const { return TextBetween(fileFilter, "->", "", false); }

std::string WatchRow::excludeWords() const { return TextBetween(fileFilter, "<-", "->", true); }

std::string FileFilterColumn(const std::string& fileFilter, const std::string& excludeWords) {
    return excludeWords.empty() ? fileFilter : "<-" + excludeWords + "->" + fileFilter;
}

std::size_t WatchList::AddWatchRow(bool checked, const std::string& sourcePath, const std::string& rule,
                                   const std::string& fileFilter, const std::string& excludeWords,
                                   const std::string& subFolderText, const std::string& formatCaption) {
    for (auto& row : rows_) row.selected = row.focused = false;
    WatchRow row;
    row.checked = checked;
    row.sourcePath = sourcePath;
    row.convertTo = rule;
    row.fileFilter = FileFilterColumn(fileFilter, excludeWords);
    row.subFolder = subFolderText == YesText ? YesText : NoText;
    row.destinationFormat = formatCaption;
    row.selected = row.focused = true;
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
    row.fileFilter = FileFilterColumn(fileFilter, excludeWords);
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

void WatchList::setStatus(std::size_t index, const std::string& status) {
    rows_.at(index).status = status;
    notify(index);
}

std::optional<std::size_t> WatchList::indexOf(std::uint64_t id) const {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const WatchRow& row) { return row.id == id; });
    if (it == rows_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows_.begin());
}

std::optional<std::size_t> WatchList::focusedRow() const {
    auto it = std::find_if(rows_.begin(), rows_.end(), [](const WatchRow& row) { return row.focused; });
    if (it == rows_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows_.begin());
}

std::size_t WatchList::selectedCount() const {
    return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](const WatchRow& r) { return r.selected; }));
}

}  // namespace pictavo::watch
