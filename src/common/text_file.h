#pragma once

#include <string>
#include <vector>

namespace pictavo {

/// The whole file as bytes, with a leading byte-order mark (EF BB BF, FF FE or FE FF) left out.
/// Nothing is transcoded: a UTF-16 file keeps its two-byte units. Throws std::system_error naming
/// the file when it cannot be read.
std::string readTextFileSkippingBom(const std::string& path);

/// The text without a leading byte-order mark of the three kinds above.
std::string stripByteOrderMark(std::string text);

/// The lines of a text; CR, LF and CR LF all end a line, and a last line without an end counts.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace pictavo
