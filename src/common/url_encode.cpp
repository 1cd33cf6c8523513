/*
 * Percent-encodes text byte by byte and builds file URLs from paths. fileUrl applies urlEncode to
 * each "/"-separated segment on its own and puts the slashes back between them.
 */
#include "common/url_encode.h"

namespace pictavo {

std::string urlEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string result;
    // Three characters per byte is the most any byte can need.
    result.reserve(text.size() * 3);
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                     byte == '-' || byte == '.' || byte == '_';
        if (plain) {
            result += ch;
        } else {
            result += '%';
            result += Hex[byte >> 4];
            result += Hex[byte & 0x0F];
        }
    }
    return result;
}

std::string fileUrl(std::string_view path) {
    std::string url = "file://";
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        url += urlEncode(path.substr(start, slash - start));
        if (slash < path.size()) url += '/';
        start = slash + 1;
    }
    return url;
}

}  // namespace pictavo
