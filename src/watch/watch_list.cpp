/*
 * Converts a folder watch to and from the six text lines watcher.ini stores and the texts the list
 * shows, and keeps the list's rows. Stored and column texts use the English words; DisplayStatus
 * and displayColumns translate them for the screen. WatchList gives each row an id that outlives
 * index shifts and tells its changed observer after every edit, passing the row's index, or the
 * list's size when rows come or go.
 */
#include "watch/watch_list.h"

#include "common/translate.h"

#include <algorithm>

namespace pictavo::watch {

namespace {

// Idle, and any value not listed, falls through to IdleText.
std::string_view stateWord(WatchState state) {
    switch (state) {
        case WatchState::Watching: return WatchingText;
        case WatchState::Converting: return ConvertingText;
        case WatchState::Idle: break;
    }
    return IdleText;
}

}  // namespace

// Filter "*.jpg;*.png" with words "tmp" gives "<-tmp->*.jpg;*.png"; with no words, the filter
// alone.
std::string FileFilterColumn(const WatchFilter& values) {
    return values.excludeWords.empty() ? values.filter : "<-" + values.excludeWords + "->" + values.filter;
}

// Tracing "<-tmp->*.jpg": the first "->" sits at 5, so the filter is "*.jpg"; after "<-" comes
// "tmp->*.jpg", cut at its "->" to "tmp". "a->b" gives filter "b" and no words; text with no "->"
// is all filter.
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

// Converting with "/x/a.png" gives "converting /x/a.png"; an idle status with no path gives
// "idle".
std::string StatusText(const WatchStatus& status) {
    std::string text(stateWord(status.state));
    if (!status.path.empty()) text += " " + status.path;
    return text;
}

std::string DisplayStatus(const WatchStatus& status) {
    std::string text = common::Tr(stateWord(status.state));
    if (!status.path.empty()) text += " " + common::printableText(status.path);
    return text;
}

// The order here is the order ParseWatchRecord reads by index 0 to 5.
std::vector<std::string> WatchRecordLines(const WatchDefinition& watch) {
    return {watch.checked ? "1" : "0",
            watch.sourcePath,
            jobs::BuildDestinationRule(watch.destination),
            FileFilterColumn(watch.fileFilter),
            std::string(watch.includeSubFolders ? YesText : NoText),
            watch.destinationFormat};
}

WatchDefinition ParseWatchRecord(std::span<const std::string> lines) {
    // Lines past the end read as empty, so a short record yields an unchecked watch with empty
    // fields and no sub-folders.
    auto line = [&](std::size_t k) { return k < lines.size() ? std::string_view(lines[k]) : std::string_view(); };
    WatchDefinition watch;
    watch.checked = line(0) == "1";
    watch.sourcePath = line(1);
    // NeutralDestinationRule runs before parsing so markers written in a shipped language are read
    // as the English ones.
    watch.destination = jobs::ParseDestinationRule(jobs::NeutralDestinationRule(line(2)));
    watch.fileFilter = ParseFileFilterColumn(line(3));
    // Anything but "Yes" is "No", as every reader of the column took it; an earlier version
    // stored the words in the language it showed.
    std::string subFolder(line(4));
    for (const auto& [translated, english] : common::TranslationsInEveryCatalog({YesText, NoText}))
        if (subFolder == translated) {
            subFolder = english;
            break;
        }
    watch.includeSubFolders = subFolder == YesText;
    watch.destinationFormat = line(5);
    return watch;
}

jobs::DestinationChoice StoredDestination(const jobs::DestinationChoice& controls) {
    return jobs::ParseDestinationRule(jobs::BuildDestinationRule(controls));
}

// Drops the check mark and appends the status: source path, rule, filter column, Yes/No, format,
// status.
std::vector<std::string> WatchRow::columns() const {
    std::vector<std::string> texts = WatchRecordLines(*this);
    texts.erase(texts.begin());
    texts.push_back(statusText());
    return texts;
}

std::vector<std::string> WatchRow::displayColumns() const {
    return {sourcePath,
            jobs::DisplayDestinationRule(destination),
            fileFilterColumn(),
            common::Tr(subFolderText()),
            destinationFormat,
            DisplayStatus(status)};
}

// Ids start at 1 and only grow, so 0 never names a row and replaceRows can treat it as unset.
std::size_t WatchList::AddWatchRow(WatchDefinition watch) {
    WatchRow row;
    static_cast<WatchDefinition&>(row) = std::move(watch);
    row.id = nextId_++;
    rows_.push_back(std::move(row));
    notify(rows_.size());
    return rows_.size() - 1;
}

// Only the WatchDefinition part is overwritten; id and monitor stay, and the status is cleared. at
// throws for an index out of range.
void WatchList::UpdateWatchRow(std::size_t index, WatchDefinition watch) {
    WatchRow& row = rows_.at(index);
    static_cast<WatchDefinition&>(row) = std::move(watch);
    row.status = {};
    notify(index);
}

// The monitor is switched off and destroyed before the row is erased.
void WatchList::removeRow(std::size_t index) {
    WatchRow& row = rows_.at(index);
    if (row.monitor) {
        row.monitor->setActived(false);
        row.monitor.reset();
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    notify(rows_.size());
}

// Rows that already have an id keep it; nextId_ keeps counting, so new ids never repeat old ones.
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

void WatchList::setStatus(std::size_t index, WatchStatus status) {
    rows_.at(index).status = std::move(status);
    notify(index);
}

// Linear search; nullopt once the row is gone.
std::optional<std::size_t> WatchList::indexOf(std::uint64_t id) const {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const WatchRow& row) { return row.id == id; });
    if (it == rows_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows_.begin());
}

}  // namespace pictavo::watch
