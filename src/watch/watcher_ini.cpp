/*
 * Turns the watch list into the lines of watcher.ini and back, and keeps that file in step with a
 * running program. WatchListLines writes a count header followed by each row's record, and
 * LoadWatchListLines reads the current header, the older one, or none, padding short records to
 * six lines. WatchListStore remembers in known_ the raw text it last read or wrote. It compares
 * that text with the disk before each save, so it never writes over a file changed elsewhere and
 * calls keptNewerFile instead.
 */
#include "watch/watcher_ini.h"

#include "common/translate.h"
#include "common/ascii_case.h"
#include "common/atomic_file.h"
#include "common/strict_int.h"
#include "common/text_file.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <iterator>
#include <span>

namespace pictavo::watch {

namespace {

constexpr std::string_view CountKey = "record count2=";
constexpr std::string_view OldCountKey = "record count=";
constexpr std::size_t LinesPerRecord = 6;

}  // namespace

std::vector<std::string> WatchListLines(const WatchList& list) {
    std::vector<std::string> lines{std::string(CountKey) + std::to_string(list.size())};
    for (const auto& row : list.rows()) {
        auto record = WatchRecordLines(row);
        lines.insert(lines.end(), std::make_move_iterator(record.begin()), std::make_move_iterator(record.end()));
    }
    return lines;
}

void SaveWatchList(const std::string& path, const WatchList& list) {
    try {
        writeFileAtomically(path, joinCrLf(WatchListLines(list)));
    } catch (const std::exception&) {
        // A read-only state folder must not disturb the user; the old file stays as it was.
    }
}

void LoadWatchList(const std::string& path, WatchList& list) {
    std::vector<std::string> lines;
    try {
        lines = splitLines(readTextFileSkippingBom(path));
    } catch (const std::exception&) {
        return;
    }
    LoadWatchListLines(std::move(lines), list);
}

void LoadWatchListLines(std::vector<std::string> lines, WatchList& list) {
    if (lines.empty()) return;
    std::string header = lowerAscii(lines.front());
    std::optional<int> announced;
    if (header.starts_with(CountKey)) {
        // The header is matched case-insensitively, but the number is parsed from the original
        // line after the key.
        announced = TryStrToInt(std::string_view(lines.front()).substr(CountKey.size()));
    } else if (header.starts_with(OldCountKey)) {
        announced = TryStrToInt(std::string_view(lines.front()).substr(OldCountKey.size()));
    } else {
        // Older files have no header: records of four lines from the first line on.
        announced = static_cast<int>(lines.size() / 4);
        // The empty line acts as a header, so records start at index 1 as in the other two
        // formats.
        lines.insert(lines.begin(), std::string());
    }
    if (!announced || *announced <= 0) return;
    std::size_t records = static_cast<std::size_t>(*announced);
    std::size_t available = lines.size() - 1;
    // An older file gives its records fewer lines. For example, a header plus eight lines
    // announcing 2 records gives perRecord 4.
    std::size_t perRecord = available / records;
    // This case is only reached when the announced count exceeds the lines that follow it.
    if (perRecord == 0) {
        // More records announced than lines follow: a damaged file; take the whole records there are.
        records = available / LinesPerRecord;
        perRecord = LinesPerRecord;
    }
    if (perRecord < LinesPerRecord) {
        std::vector<std::string> padded{lines.front()};
        for (std::size_t k = 0; k < records; ++k) {
            auto first = lines.begin() + static_cast<std::ptrdiff_t>(1 + k * perRecord);
            padded.insert(padded.end(), first, first + static_cast<std::ptrdiff_t>(perRecord));
            // Each short record gets empty lines appended at its end up to six. In the example,
            // each of the two records gains two empty lines.
            padded.resize(padded.size() + LinesPerRecord - perRecord);
        }
        lines = std::move(padded);
    }
    for (std::size_t k = 0; k < records; ++k) {
        std::size_t at = 1 + LinesPerRecord * k;
        // A record that would run past the end stops loading; the rows added before it stay.
        if (at + LinesPerRecord > lines.size()) return;
        list.AddWatchRow(ParseWatchRecord(std::span(lines).subspan(at, LinesPerRecord)));
    }
}

std::optional<std::string> WatchListStore::current() const {
    try {
        return readTextFile(path_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WatchListStore::load(WatchList& list) {
    known_ = current();
    // known_ is set even when the text holds no records, and it is left empty when the file cannot
    // be read.
    if (known_) LoadWatchListLines(splitLines(stripByteOrderMark(*known_)), list);
}

std::optional<WatchList> WatchListStore::reread() {
    auto text = current();
    // An unreadable file leaves known_ as it was, so the next check still sees the change.
    if (!text) return std::nullopt;
    known_ = text;
    WatchList list;
    LoadWatchListLines(splitLines(stripByteOrderMark(*text)), list);
    return list;
}

// This compares the raw text, so a file that became unreadable counts as changed.
bool WatchListStore::changedOnDisk() const { return current() != known_; }

bool WatchListStore::holds(const WatchList& list) const {
    if (!known_) return false;
    // What the run read or wrote last, in whatever spelling (LF line ends, a byte-order mark).
    WatchList known;
    // Both sides are parsed and written again, so line ends or a byte-order mark alone do not
    // count as a difference.
    LoadWatchListLines(splitLines(stripByteOrderMark(*known_)), known);
    return WatchListLines(known) == WatchListLines(list);
}

std::string WatchListStore::saveAside(const WatchList& list, TimePoint when) const {
    const std::tm t = localTime(when);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    const std::string aside = path_ + ".pictavo-" + stamp;
    try {
        writeFileAtomically(aside, joinCrLf(WatchListLines(list)));
    } catch (const std::exception&) {
        // The empty string tells keepBothVersions that the copy could not be written.
        return {};
    }
    return aside;
}

WatchListStore::Saved WatchListStore::save(const WatchList& list) {
    const std::vector<std::string> lines = WatchListLines(list);
    if (holds(list)) return Saved::Unchanged;
    // The disk differs from what this run knows, so the other writer's file is kept and nothing is
    // written.
    if (current() != known_) {
        if (keptNewerFile) keptNewerFile();
        return Saved::KeptNewerFile;
    }
    const std::string text = joinCrLf(lines);
    try {
        writeFileAtomically(path_, text);
    } catch (const std::exception&) {
        // A read-only state folder must not disturb the user; the old file stays as it was.
        return Saved::Failed;
    }
    // known_ is set only after a successful write, so a failed save is tried again at the next
    // save.
    known_ = text;
    return Saved::Written;
}

}  // namespace pictavo::watch
