#pragma once

#include "watch/file_system_watcher.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::watch {

inline constexpr std::string_view YesText = "Yes";
inline constexpr std::string_view NoText = "No";
inline constexpr std::string_view IdleText = "idle";
inline constexpr std::string_view WatchingText = "watching";
inline constexpr std::string_view ConvertingText = "converting";

/// One folder watch: a row of the watch list with its check mark and six column texts.
struct WatchRow {
    bool checked = false;
    std::string sourcePath;
    std::string convertTo;
    /// The filter alone, or "<-" exclude words "->" filter.
    std::string fileFilter;
    std::string subFolder;
    std::string destinationFormat;
    std::string status{IdleText};
    bool selected = false;
    bool focused = false;
    /// Present exactly while the row is running.
    std::unique_ptr<TFileSystemWatcher> monitor;
    /// Names this row for as long as it exists, whatever rows before it are deleted.
    std::uint64_t id = 0;

    bool running() const { return monitor != nullptr; }
    /// The text after the first "->" of the filter column, or all of it.
    std::string filterPart() const;
    /// The text between the first "<-" and the next "->", or empty.
    std::string excludeWords() const;
    /// The texts of the columns in order, the source path first.
    std::vector<std::string> columns() const {
        return {sourcePath, convertTo, fileFilter, subFolder, destinationFormat, status};
    }
};

/// The filter column for a filter and its exclude words.
std::string FileFilterColumn(const std::string& fileFilter, const std::string& excludeWords);

/// The watch list without widgets; the desktop shell shows it and observes its changes.
class WatchList {
public:
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    WatchRow& operator[](std::size_t index) { return rows_[index]; }
    const WatchRow& operator[](std::size_t index) const { return rows_[index]; }
    std::vector<WatchRow>& rows() { return rows_; }
    const std::vector<WatchRow>& rows() const { return rows_; }

    /// Appends a row (status "idle") and makes it the only selected row, with the focus mark.
    std::size_t AddWatchRow(bool checked, const std::string& sourcePath, const std::string& rule,
                            const std::string& fileFilter, const std::string& excludeWords,
                            const std::string& subFolderText, const std::string& formatCaption);
    /// Overwrites a row's texts in place (the sub-folder text as given); the status becomes "idle".
    void UpdateWatchRow(std::size_t index, bool checked, const std::string& sourcePath, const std::string& rule,
                        const std::string& fileFilter, const std::string& excludeWords,
                        const std::string& subFolderText, const std::string& formatCaption);
    /// Removes a row; a running row's monitor is stopped first.
    void removeRow(std::size_t index);
    void setStatus(std::size_t index, const std::string& status);

    std::optional<std::size_t> indexOf(std::uint64_t id) const;
    std::optional<std::size_t> focusedRow() const;
    std::size_t selectedCount() const;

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
