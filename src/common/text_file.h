#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pictavo {

/// The whole file as bytes. Throws std::system_error naming the file when it cannot be read.
std::string readTextFile(const std::string& path);

/// The whole file as bytes, with a leading byte-order mark (EF BB BF, FF FE or FE FF) left out.
/// Nothing is transcoded: a UTF-16 file keeps its two-byte units. Throws std::system_error naming
/// the file when it cannot be read.
std::string readTextFileSkippingBom(const std::string& path);

/// The text without a leading byte-order mark of the three kinds above.
std::string stripByteOrderMark(std::string text);

/// The lines of a text; CR, LF and CR LF all end a line, and a last line without an end counts.
std::vector<std::string> splitLines(std::string_view text);

/// The lines of a text file as splitLines cuts them. Throws std::system_error naming the file.
std::vector<std::string> readLines(const std::string& path);

/// The lines joined, each ended by CR LF, as the files this program writes end their lines.
std::string joinCrLf(const std::vector<std::string>& lines);

}  // namespace pictavo
