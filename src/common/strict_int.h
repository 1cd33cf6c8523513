#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>

namespace pictavo {

/// A text that is not the number it should be; the message is the one users see.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Strict decimal whole number: an optional "+" or "-" and digits, nothing else (no blanks, no
/// hexadecimal), within the 32-bit range. Anything else throws ConvertError with
/// "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);

/// The same conversion without the exception.
std::optional<int> TryStrToInt(std::string_view text);

}  // namespace pictavo
