#pragma once

#include <string>
#include <string_view>

namespace pictavo {

/// Percent-encoding of the error report: ASCII letters, digits, "-", "." and "_" stay, a blank becomes
/// "%20", every other byte "%XX" in upper-case hexadecimal. Works on bytes, so UTF-8 is encoded per byte.
std::string urlEncode(std::string_view text);

/// "file://" and the path, percent-encoded as urlEncode does but for its "/", so blanks, "#" and
/// bytes that are not UTF-8 stay part of the path.
std::string fileUrl(std::string_view path);

}  // namespace pictavo
