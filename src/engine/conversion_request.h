#pragma once

#include "common/ui_host.h"
#include "common/translate.h"

#include <string>
#include <string_view>
#include <vector>

namespace pictavo::engine {

/// Keys of the ConvertOptions block, exactly as matched (case-sensitive).
namespace option_key {
inline constexpr std::string_view OpenPassword = "\r\nopenpassword=";
inline constexpr std::string_view WorkbookProtectPassword = "\r\nworkbookprotectpassword=";
inline constexpr std::string_view WorksheetProtectPassword = "\r\nworksheetprotectpassword=";
inline constexpr std::string_view RunPlugin = "\r\nrunplugin";
inline constexpr std::string_view RunPluginSave = "\r\nrunpluginsave";
inline constexpr std::string_view TextDelimit = "\r\ntextdelimit=";
inline constexpr std::string_view SheetRangeDelimit = "\r\nsheetrangedelimit=";
inline constexpr std::string_view PageRangeFromDelimit = "\r\npagerangefromdelimit=";
inline constexpr std::string_view PageRangeToDelimit = "\r\npagerangetodelimit=";
}  // namespace option_key

/// The value after the first occurrence of key up to the next "\r\n"; empty when the key is
/// absent or its value is not terminated.
std::string OptionValue(std::string_view block, std::string_view key);

/// A flag is set when its key occurs anywhere in the block, so "\r\nrunpluginsave" also counts
/// as "\r\nrunplugin".
bool OptionFlag(std::string_view block, std::string_view key);

/// One destination format: a row of the format list.
struct FormatEntry {
    std::string displayText;  // "17=JPG/JPEG Files(*.jpg)"
    std::string code;         // "17"
    std::string extension;    // ".jpg"
};

/// The ordered destination formats; the index of a row is its line in the format list box.
/// Rows are owned by the table and released with it.
class FormatTable {
public:
    void add(std::string code, std::string caption, std::string extension);
    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<FormatEntry>& rows() const { return rows_; }
    /// Throws std::out_of_range "List index out of bounds (<index>)" outside the table.
    const FormatEntry& at(int index) const;
    void clear() { rows_.clear(); }

private:
    std::vector<FormatEntry> rows_;
};

/// Appends JPG (17), BMP (19), GIF (16), PNG (18) and WebP (100), in that order; returns an error text, empty on success.
std::string BuildFormatTable(FormatTable& table);

/// The display texts in table order, joined by "\r\n", without one after the last.
std::string FormatDisplayList(const FormatTable& table);

/// The code of the row; throws std::out_of_range with the list's index message outside the table.
std::string FormatCodeAt(const FormatTable& table, int index);

/// The extension of the row; outside the table shows "Destination file format <index> does not
/// exist!" (translated before the index is filled in) and returns an empty text.
std::string FormatExtensionAt(const FormatTable& table, int index, UserPrompt& prompt);

}  // namespace pictavo::engine
