/*
 * Parses strict decimal ints with std::from_chars, which ignores the locale and accepts no blanks,
 * and wraps the parse in a variant that throws a translated message.
 */
#include "common/strict_int.h"

#include "common/translate.h"

#include <charconv>
#include <string>

namespace pictavo {

std::optional<int> TryStrToInt(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // from_chars takes a "-" itself but neither "+" nor a second sign.
    if (digits.empty() || (text.front() == '+' && digits.front() == '-')) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    // Out-of-range input gives result_out_of_range; trailing characters as in "12a" leave end
    // short of the text's end.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

int StrToInt(std::string_view text) {
    if (auto value = TryStrToInt(text)) return *value;
    throw ConvertError(common::fillText(common::Tr("'%s' is not a valid integer value"), {std::string(text)}));
}

}  // namespace pictavo
