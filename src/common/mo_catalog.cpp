/*
 * Reads a GNU MO translation file from memory into a map from original text to translation. Reader
 * checks the header, detects byte order from the magic word and bounds-checks each field, table
 * and string before reading it. parse walks the two parallel tables, reads the charset from the
 * entry with an empty msgid, and keeps the first form of each pair whose translation is not empty.
 * load reads the file and puts the path before parse errors; find looks texts up by string_view
 * through the transparent hash.
 */
#include "common/mo_catalog.h"

#include "common/text_file.h"

#include <cstdint>

namespace pictavo::common {
namespace {

// raw always reads little-endian, so Magic means a little-endian file and MagicSwapped one whose
// words word must swap.
constexpr uint32_t Magic = 0x950412de;
constexpr uint32_t MagicSwapped = 0xde120495;

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {
        // Twenty bytes hold the five header words read at offsets 0 to 16.
        if (bytes_.size() < 20) throw CatalogError("not an MO catalog: too short");
        uint32_t magic = raw(0);
        if (magic == Magic) {
            swapped_ = false;
        } else if (magic == MagicSwapped) {
            swapped_ = true;
        } else {
            throw CatalogError("not an MO catalog: wrong magic number");
        }
        // Only the major revision matters; minor revisions add optional tables.
        if ((word(4) >> 16) > 1) throw CatalogError("MO catalog of an unknown revision");
    }

    uint32_t word(size_t offset) const {
        uint32_t v = raw(offset);
        if (swapped_) v = (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
        return v;
    }

    /// The string described by the table entry at offset: its length, then its position.
    std::string_view entry(size_t offset) const {
        // Both values are widened to 64 bits so position + length cannot wrap: in 32 bits,
        // position 0xFFFFFFF0 with length 0x20 would pass the check.
        uint64_t length = word(offset);
        uint64_t position = word(offset + 4);
        if (position + length > bytes_.size()) throw CatalogError("MO catalog string outside the file");
        return bytes_.substr(position, length);
    }

    void requireTable(uint64_t offset, uint64_t count) const {
        // Each table entry is 8 bytes, a length and a position; with 32-bit inputs the 64-bit sum
        // cannot overflow.
        if (offset + count * 8 > bytes_.size()) throw CatalogError("MO catalog table outside the file");
    }

private:
    uint32_t raw(size_t offset) const {
        if (offset + 4 > bytes_.size()) throw CatalogError("MO catalog field outside the file");
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + offset);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    std::string_view bytes_;
    bool swapped_ = false;
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

/// The charset= value of the header's Content-Type line; empty when there is none.
std::string_view declaredCharset(std::string_view header) {
    // The first Content-Type line decides: without a "charset=" on it the result is empty even if
    // later lines have one.
    while (!header.empty()) {
        size_t end = header.find('\n');
        std::string_view line = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        constexpr std::string_view Field = "content-type:";
        if (line.size() < Field.size() || !equalsIgnoringCase(line.substr(0, Field.size()), Field)) continue;
        std::string lowered;
        for (char c : line) lowered += lower(c);
        // Lowering keeps every character in place, so the position found in lowered also indexes
        // line and the value keeps its own case: "Content-Type: text/plain; charset=UTF-8" gives
        // "UTF-8".
        size_t at = lowered.find("charset=");
        if (at == std::string::npos) return {};
        std::string_view value = line.substr(at + 8);
        size_t stop = value.find_first_of("; \t\r");
        return value.substr(0, stop);
    }
    return {};
}

/// The first form of a text that may hold plural forms separated by NUL.
std::string_view firstForm(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

MoCatalog MoCatalog::parse(std::string_view bytes) {
    Reader in(bytes);
    uint64_t count = in.word(8);
    uint64_t originals = in.word(12);
    uint64_t translations = in.word(16);
    in.requireTable(originals, count);
    in.requireTable(translations, count);

    MoCatalog catalog;
    bool utf8 = false;
    for (uint64_t i = 0; i < count; ++i) {
        std::string_view msgid = in.entry(originals + i * 8);
        std::string_view msgstr = in.entry(translations + i * 8);
        // Each entry with an empty msgid sets utf8 anew, so the last one wins; a catalog without
        // such an entry is rejected below.
        if (msgid.empty()) {
            std::string_view charset = declaredCharset(msgstr);
            utf8 = equalsIgnoringCase(charset, "UTF-8");
            continue;
        }
        std::string_view text = firstForm(msgstr);
        // Empty translations are left out so find reports none; for plural entries the key is
        // msgid's first form, and for a repeated key emplace keeps the first.
        if (!text.empty()) catalog.messages_.emplace(std::string(firstForm(msgid)), std::string(text));
    }
    // A catalog in another character set would show mangled texts; English is better.
    if (!utf8) throw CatalogError("MO catalog does not declare charset=UTF-8");
    return catalog;
}

MoCatalog MoCatalog::load(const std::string& path) {
    // Only CatalogError gets the path added; read errors pass through as they are.
    std::string bytes = readTextFile(path);
    try {
        return parse(bytes);
    } catch (const CatalogError& e) {
        throw CatalogError(path + ": " + e.what());
    }
}

const std::string* MoCatalog::find(std::string_view msgid) const {
    // Looks up a string_view directly, since the hash is transparent and equal_to<> compares mixed
    // types.
    auto it = messages_.find(msgid);
    return it == messages_.end() ? nullptr : &it->second;
}

}  // namespace pictavo::common
