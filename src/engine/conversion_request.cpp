/*
 * Reads option values and flags out of a ConvertOptions block by plain substring search, and fills
 * and queries the table of destination formats, whose row index is the line in the format list
 * box. FormatCodeAt throws outside the table, while FormatExtensionAt shows a message and returns
 * empty text.
 */
#include "engine/conversion_request.h"

#include "common/translate.h"
#include "common/version.h"

#include <stdexcept>

namespace pictavo::engine {

using common::fillText;
using common::Tr;

std::string OptionValue(std::string_view block, std::string_view key) {
    const size_t at = block.find(key);
    if (at == std::string_view::npos) return {};
    // The key carries its own leading "\r\n", so the break that ends one option starts the next
    // key: block "\r\ntextdelimit=9\r\n" gives rest "9\r\n", end 1, value "9"; a value on the last
    // line without "\r\n" gives empty text.
    const std::string_view rest = block.substr(at + key.size());
    const size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return {};
    return std::string(rest.substr(0, end));
}

bool OptionFlag(std::string_view block, std::string_view key) { return block.find(key) != std::string_view::npos; }

void FormatTable::add(std::string code, std::string caption, std::string extension) {
    std::string display = code + "=" + caption;
    rows_.push_back(FormatEntry{std::move(display), std::move(code), std::move(extension)});
}

const FormatEntry& FormatTable::at(int index) const {
    // The bounds are checked on the int index, so a negative index is refused before the size_t
    // cast.
    if (index < 0 || index >= count())
        throw std::out_of_range(fillText(Tr("List index out of bounds (%d)"), {std::to_string(index)}));
    return rows_[static_cast<size_t>(index)];
}

std::string BuildFormatTable(FormatTable& table) {
    table.add("17", "JPG/JPEG Files(*.jpg)", ".jpg");
    table.add("19", "BMP Files(*.bmp)", ".bmp");
    table.add("16", "GIF Files(*.gif)", ".gif");
    // 18 is the presentation program's own code for PNG; it never had one for WebP, so 100 is ours.
    table.add("18", "PNG Files(*.png)", ".png");
    table.add("100", "WebP Files(*.webp)", ".webp");
    // Nothing here can fail, so the error text is always empty.
    return {};
}

std::string FormatDisplayList(const FormatTable& table) {
    std::string list;
    for (size_t i = 0; i < table.rows().size(); ++i) {
        if (i > 0) list += "\r\n";
        list += table.rows()[i].displayText;
    }
    return list;
}

std::string FormatCodeAt(const FormatTable& table, int index) { return table.at(index).code; }

std::string FormatExtensionAt(const FormatTable& table, int index, UserPrompt& prompt) {
    // Checked here so that at() never throws for this caller.
    if (index < 0 || index >= table.count()) {
        prompt.showMessage(ProgramName,
                           fillText(Tr("Destination file format %d does not exist!"), {std::to_string(index)}),
                           MessageIcon::None);
        return {};
    }
    return table.at(index).extension;
}

}  // namespace pictavo::engine
