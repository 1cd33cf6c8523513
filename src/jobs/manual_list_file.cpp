/*
 * Writes manual-list rows as a line-based text and reads them back, accepting damage one row at a
 * time. Writing produces a header line and then, for each row, a "[row]" line followed by
 * key=value lines with escaped values. Reading checks the header, collects each row's keys, and
 * keeps only the rows where every line was readable and the path is set. Loading also copies a
 * damaged file aside and reports the first bad line through a callback, while still returning the
 * rows that were read whole.
 */
#include "jobs/manual_list_file.h"

#include "common/atomic_file.h"
#include "common/text_file.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace pictavo::jobs {

namespace {

constexpr std::string_view Header = "[Pictavo manual list 1]";
constexpr std::string_view RowLine = "[row]";

// Backslashes are doubled first, so a literal backslash followed by "n" is written as three
// characters and is not read back as a line break. A value "a", LF, "b" is written as the four
// characters a\nb.
std::string escaped(std::string_view value) {
    std::string text;
    for (char c : value) {
        if (c == '\\') text += "\\\\";
        else if (c == '\n') text += "\\n";
        else if (c == '\r') text += "\\r";
        else text += c;
    }
    return text;
}

// A backslash at the end, or any escape other than \\, \n or \r, makes the value unreadable.
std::optional<std::string> unescaped(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            value += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': value += '\\'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            default: return std::nullopt;
        }
    }
    return value;
}

// Only "1" and "0" are read; "true" or an empty value is not.
std::optional<bool> flag(const std::string& value) {
    if (value == "1") return true;
    if (value == "0") return false;
    return std::nullopt;
}

/// Sets one key of a row; false when the value is not one the key takes.
bool setKey(ManualListRow& row, const std::string& key, const std::string& value) {
    // A value that cannot be read leaves the field unchanged and marks the line as bad.
    auto setFlag = [&](bool& field) {
        auto on = flag(value);
        if (on) field = *on;
        return on.has_value();
    };
    if (key == "checked") return setFlag(row.checked);
    if (key == "folder row") return setFlag(row.isFolder);
    if (key == "same file path") return setFlag(row.destination.sameFilePath);
    if (key == "same tree") return setFlag(row.destination.sameTree);
    if (key == "sub-folders") return setFlag(row.folder.includeSubFolders);
    // Keys not listed here fall through and return true, so they are skipped. Each "mask" line
    // appends, so the masks come back in the order they were written.
    if (key == "path") row.path = value;
    else if (key == "destination folder") row.destination.folder = value;
    else if (key == "pattern") row.destination.pattern = value;
    else if (key == "mask") row.folder.masks.push_back(value);
    else if (key == "exclude words") row.folder.excludeWords = value;
    else if (key == "type") row.typeName = value;
    else if (key == "size") row.size = value;
    else if (key == "modify time") row.modifyTime = value;
    return true;
}

}  // namespace

std::string ManualListText(const std::vector<ManualListRow>& rows) {
    std::vector<std::string> lines{std::string(Header)};
    auto add = [&](const char* key, std::string_view value) { lines.push_back(std::string(key) + "=" + escaped(value)); };
    auto addFlag = [&](const char* key, bool on) { add(key, on ? "1" : "0"); };
    for (const auto& row : rows) {
        lines.emplace_back(RowLine);
        addFlag("checked", row.checked);
        add("path", row.path);
        addFlag("folder row", row.isFolder);
        addFlag("same file path", row.destination.sameFilePath);
        add("destination folder", row.destination.folder);
        addFlag("same tree", row.destination.sameTree);
        add("pattern", row.destination.pattern);
        addFlag("sub-folders", row.folder.includeSubFolders);
        // A row with no masks writes no mask line, and its list is read back empty.
        for (const auto& mask : row.folder.masks) add("mask", mask);
        add("exclude words", row.folder.excludeWords);
        add("type", row.typeName);
        add("size", row.size);
        add("modify time", row.modifyTime);
    }
    return joinCrLf(lines);
}

ManualListRead ParseManualListText(std::string_view text) {
    ManualListRead read;
    // A byte order mark is removed before splitting; CR, LF and CR LF all end a line.
    const std::vector<std::string> lines = splitLines(stripByteOrderMark(std::string(text)));
    // An empty text gives no rows, with damagedLine still 0.
    if (lines.empty()) return read;
    auto damaged = [&](std::size_t index) {
        // Only the first bad line is recorded; index + 1 because lines are counted from 1.
        if (read.damagedLine == 0) read.damagedLine = index + 1;
    };
    if (lines.front() != Header) {
        damaged(0);
        return read;
    }
    std::optional<ManualListRow> row;
    std::size_t rowStart = 0;
    bool rowWhole = false;
    auto finish = [&] {
        // A row read without error but lacking a path is reported at its "[row]" line and dropped.
        if (row && rowWhole && row->path.empty()) {
            damaged(rowStart);
            rowWhole = false;
        }
        if (row && rowWhole) read.rows.push_back(std::move(*row));
        row.reset();
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Blank lines are skipped.
        if (line.empty()) continue;
        if (line == RowLine) {
            finish();
            row.emplace();
            rowStart = i;
            rowWhole = true;
            continue;
        }
        const auto equals = line.find('=');
        std::optional<std::string> value;
        // The key is the text before the first "=", so a value may itself contain "=". A line with
        // no "=" has no value and counts as bad.
        if (equals != std::string::npos) value = unescaped(std::string_view(line).substr(equals + 1));
        // A key line before any "[row]" also counts as bad. One bad line drops only its own row,
        // and the rows after it are still read.
        if (!row || !value || !setKey(*row, line.substr(0, equals), *value)) {
            damaged(i);
            rowWhole = false;
        }
    }
    // The last row has no following "[row]" line, so it is finished here.
    finish();
    return read;
}

void SaveManualList(const std::string& path, const std::vector<ManualListRow>& rows) {
    writeFileAtomically(path, ManualListText(rows));
}

std::vector<ManualListRow> LoadManualList(const std::string& path,
                                          const std::function<void(const std::string& message)>& damaged) {
    struct stat info {};
    // A missing file gives no rows and no message. Any other stat failure goes on to the read,
    // which then fails.
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
    std::optional<std::string> text;
    ManualListRead read;
    try {
        text = readTextFile(path);
        read = ParseManualListText(*text);
    } catch (const std::system_error&) {
        read.damagedLine = 1;
    }
    if (read.damagedLine == 0) return std::move(read.rows);
    // The original text is copied to "<path>.broken".
    const std::string kept = path + ".broken";
    try {
        // The next save replaces the file with the rows that came back; what they left out stays here.
        if (text) writeFileAtomically(kept, *text);
    } catch (const std::system_error&) {
        // The message still tells where the file is.
    }
    if (damaged)
        damaged(common::fillText(common::Tr(ManualListDamagedText), {path, std::to_string(read.damagedLine), kept}));
    // Even a damaged file returns the rows that were read whole.
    return std::move(read.rows);
}

}  // namespace pictavo::jobs
