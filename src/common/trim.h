#pragma once

#include <string>
#include <string_view>

namespace pictavo {

inline bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

/// The text without leading and trailing blanks, where a blank is a space or any control character
/// (every byte up to " "): what typing, file names and program output bring along.
inline std::string trimBlanks(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

/// The text without its leading blanks only.
inline std::string trimLeadingBlanks(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) ++begin;
    return std::string(text.substr(begin));
}

}  // namespace pictavo
