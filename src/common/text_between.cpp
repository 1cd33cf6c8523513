/*
 * Cuts a text between two markers, working on string_views so that only the final result is
 * copied.
 */
#include "common/text_between.h"

namespace pictavo {

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                        bool strict) {
    std::string_view part = text;
    // An empty start marker is treated as not found, so the non-strict form returns the whole text
    // and the strict form returns empty.
    auto start = startMarker.empty() ? std::string_view::npos : text.find(startMarker);
    if (start == std::string_view::npos) {
        if (strict) return {};
    } else {
        part = text.substr(start + startMarker.size());
    }
    // The end marker is searched for only after the start: "a]b[c]d" with "[" and "]" gives "c".
    auto end = endMarker.empty() ? std::string_view::npos : part.find(endMarker);
    if (end == std::string_view::npos) {
        if (strict) return {};
    } else {
        part = part.substr(0, end);
    }
    return std::string(part);
}

}  // namespace pictavo
