#pragma once

#include <string>
#include <string_view>

namespace pictavo {

/// The part after the first startMarker, cut before the first endMarker inside that part.
/// Not strict: a missing or empty start marker takes the whole text, a missing or empty end marker
/// leaves the part uncut. Strict: either gives an empty result. Markers are compared with case.
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                        bool strict);

}  // namespace pictavo
