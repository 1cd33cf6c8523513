#pragma once

#include "common/translate.h"
#include "watch/file_system_watcher.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::watch {

// Rows and watcher.ini hold these words in English; only the list shows them translated.
inline constexpr std::string_view YesText = N_("Yes");
inline constexpr std::string_view NoText = N_("No");
inline constexpr std::string_view IdleText = N_("idle");
inline constexpr std::string_view WatchingText = N_("watching");
inline constexpr std::string_view ConvertingText = N_("converting");

/// The "File Filter" column's values.
struct WatchFilter {
    /// Name patterns separated by ";".
    std::string filter;
    /// ";"-separated wildcard words; a file whose path matches one is not converted.
    std::string excludeWords;

    bool operator==(const WatchFilter&) const = default;
};

/// The "File Filter" column, as watcher.ini stores it too: the filter alone, or "<-" exclude words
/// "->" filter when there are exclude words.
std::string FileFilterColumn(const WatchFilter& values);
/// A status as the list and the tray show it: its leading word ("idle", "watching", "converting")
/// in the interface language, the path after it as it is.
std::string DisplayStatus(const std::string& status);

/// The values of a "File Filter" column: the exclude words are the text between the first "<-" and
/// the next "->" (none when either is missing); the filter is the text after the first "->", or the
/// whole text when it has none.
WatchFilter ParseFileFilterColumn(std::string_view column);

/// One folder watch: a row of the watch list with its check mark, its values and its status.
struct WatchRow {
    bool checked = false;
    std::string sourcePath;
    std::string convertTo;
    WatchFilter fileFilter;
    std::string subFolder;
    std::string destinationFormat;
    std::string status{IdleText};
    /// Present exactly while the row is running.
    std::unique_ptr<TFileSystemWatcher> monitor;
    /// Names this row for as long as it exists, whatever rows before it are deleted.
    std::uint64_t id = 0;

    bool running() const { return monitor != nullptr; }
    std::string fileFilterColumn() const { return FileFilterColumn(fileFilter); }
    /// The texts of the columns in order, the source path first.
    std::vector<std::string> columns() const {
        return {sourcePath, convertTo, fileFilterColumn(), subFolder, destinationFormat, status};
    }
    /// The texts the list shows: columns() with markers, words and status in the interface language.
    std::vector<std::string> displayColumns() const;
};

/// The watch list without widgets; the desktop shell shows it and observes its changes.
class WatchList {
public:
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    WatchRow& operator[](std::size_t index) { return rows_[index]; }
    const WatchRow& operator[](std::size_t index) const { return rows_[index]; }
    std::vector<WatchRow>& rows() { return rows_; }
    const std::vector<WatchRow>& rows() const { return rows_; }

    /// Appends a row (status "idle") and gives its index, for the view to select it.
    std::size_t AddWatchRow(bool checked, const std::string& sourcePath, const std::string& rule,
                            const std::string& fileFilter, const std::string& excludeWords,
                            const std::string& subFolderText, const std::string& formatCaption);
    /// Overwrites a row's texts in place (the sub-folder text as given); the status becomes "idle".
    void UpdateWatchRow(std::size_t index, bool checked, const std::string& sourcePath, const std::string& rule,
                        const std::string& fileFilter, const std::string& excludeWords,
                        const std::string& subFolderText, const std::string& formatCaption);
    /// Removes a row; a running row's monitor is stopped first.
    void removeRow(std::size_t index);
    /// Puts rows in place of all rows; a row without an id gets a new one. Monitors of rows that go
    /// must have been stopped.
    void replaceRows(std::vector<WatchRow> rows);
    void setStatus(std::size_t index, const std::string& status);
    void setChecked(std::size_t index, bool checked);

    std::optional<std::size_t> indexOf(std::uint64_t id) const;

    /// Told whenever a row's texts, check mark or status change, and when rows come or go (index
    /// is then the list's size).
    std::function<void(std::size_t index)> changed;

private:
    void notify(std::size_t index) {
        if (changed) changed(index);
    }

    std::vector<WatchRow> rows_;
    std::uint64_t nextId_ = 1;
};

}  // namespace pictavo::watch
