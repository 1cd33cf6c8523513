#pragma once

#include "common/translate.h"
#include "jobs/destination_rule.h"
#include "watch/file_system_watcher.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::watch {

// watcher.ini and the rows' column texts hold these words in English; only the list shows them
// translated.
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

/// The values of a "File Filter" column: the exclude words are the text between the first "<-" and
/// the next "->" (none when either is missing); the filter is the text after the first "->", or the
/// whole text when it has none.
WatchFilter ParseFileFilterColumn(std::string_view column);

enum class WatchState { Idle, Watching, Converting };

/// What a row is doing; never stored.
struct WatchStatus {
    WatchStatus() = default;
    WatchStatus(WatchState what, std::string file = {}) : state(what), path(std::move(file)) {}

    WatchState state = WatchState::Idle;
    /// The file being converted; empty otherwise.
    std::string path;

    bool operator==(const WatchStatus&) const = default;
};

/// "idle", "watching" or "converting", a blank and the path after it when there is one.
std::string StatusText(const WatchStatus& status);
/// StatusText as the list and the tray show it: the word in the interface language, the path
/// shown printable.
std::string DisplayStatus(const WatchStatus& status);

/// One folder watch as watcher.ini keeps it: its check mark and values.
struct WatchDefinition {
    bool checked = false;
    std::string sourcePath;
    jobs::DestinationChoice destination;
    WatchFilter fileFilter;
    bool includeSubFolders = false;
    /// The caption of a format table entry; empty when none was chosen.
    std::string destinationFormat;

    bool operator==(const WatchDefinition&) const = default;
};

/// The lines of one watcher.ini record (check mark, source path, rule, "File Filter" column,
/// "Yes" or "No", format caption); the list's columns show the same texts.
std::vector<std::string> WatchRecordLines(const WatchDefinition& watch);
/// The watch of a record's six lines. Only "Yes" includes sub-folders; rule markers and the word
/// "Yes" that an earlier version wrote in a shipped language are read as the English ones.
WatchDefinition ParseWatchRecord(std::span<const std::string> lines);

/// The destination as the row keeps it: what its rule text says. The dialog's controls hold more
/// (a folder behind "Same File Path", blanks before the pattern) that the rule leaves out.
jobs::DestinationChoice StoredDestination(const jobs::DestinationChoice& controls);

/// One row of the watch list: a watch, its status and, while it runs, its monitor.
struct WatchRow : WatchDefinition {
    WatchStatus status;
    /// Present exactly while the row is running.
    std::unique_ptr<TFileSystemWatcher> monitor;
    /// Names this row for as long as it exists, whatever rows before it are deleted.
    std::uint64_t id = 0;

    const WatchDefinition& definition() const { return *this; }
    bool running() const { return monitor != nullptr; }
    std::string convertToText() const { return jobs::BuildDestinationRule(destination); }
    std::string fileFilterColumn() const { return FileFilterColumn(fileFilter); }
    std::string subFolderText() const { return std::string(includeSubFolders ? YesText : NoText); }
    std::string statusText() const { return StatusText(status); }
    /// The texts of the columns in order, the source path first.
    std::vector<std::string> columns() const;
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

    /// Appends an idle row and gives its index, for the view to select it.
    std::size_t AddWatchRow(WatchDefinition watch);
    /// Overwrites a row's watch in place; the status becomes idle.
    void UpdateWatchRow(std::size_t index, WatchDefinition watch);
    /// Removes a row; a running row's monitor is stopped first.
    void removeRow(std::size_t index);
    /// Puts rows in place of all rows; a row without an id gets a new one. Monitors of rows that go
    /// must have been stopped.
    void replaceRows(std::vector<WatchRow> rows);
    void setStatus(std::size_t index, WatchStatus status);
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
