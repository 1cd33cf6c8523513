#pragma once

#include <string>
#include <string_view>

namespace pictavo {

/// The text without leading and trailing blanks, where a blank is a space or any control character
/// (every byte up to " "): what typing, file names and program output bring along.
inline std::string trimBlanks(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace pictavo
