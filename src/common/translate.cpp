/*
 * Keeps the interface language as one immutable Language record (code, loaded MO catalog and
 * locale folder) behind an atomic shared_ptr. UseLanguage builds a new record and swaps it in,
 * while Tr, CurrentLanguage and TranslationsInEveryCatalog each load one snapshot and use only
 * that. The file also fills placeholders in formats, escapes values into printable single-line
 * text after a UTF-8 validity check, and picks a language code from the locale environment
 * variables. Catalogs follow the layout <code>/LC_MESSAGES/default.mo under the locale folder,
 * falling back from code_REGION to code.
 */
#include "common/translate.h"

#include "common/mo_catalog.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace pictavo::common {
namespace {

struct Language {
    std::string code;
    MoCatalog catalog;
    std::string localeFolder;
};

// The one process-wide language: log lines are formatted on worker threads while the window
// switches languages, so readers take a snapshot that a switch never changes under them.
std::atomic<std::shared_ptr<const Language>>& current() {
    // A function-local static is initialised on first use, from whichever thread comes first; it
    // starts as English with an empty catalog and no locale folder.
    static std::atomic<std::shared_ptr<const Language>> language{std::make_shared<const Language>(Language{"en", {}, {}})};
    return language;
}

std::string catalogFile(const std::string& localeFolder, const std::string& code) {
    std::string folder = localeFolder;
    // An empty folder gives a path relative to the current folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + code + "/LC_MESSAGES/default.mo";
}

/// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" -> "en".
std::string plainCode(std::string_view value) {
    // Everything from the first "." or "@" is cut: "sr@latin" gives "sr".
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return "en";
    return std::string(value);
}

}  // namespace

std::string Tr(std::string_view msgid) {
    // The shared_ptr keeps this Language alive even when UseLanguage swaps in another during the
    // lookup.
    std::shared_ptr<const Language> language = current().load();
    if (const std::string* text = language->catalog.find(msgid)) return *text;
    return std::string(msgid);
}

namespace {

std::string fill(std::string_view format, std::initializer_list<std::string> values, bool printable) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A "%" as the last character has no kind after it and is copied as it is.
        if (c == '%' && i + 1 < format.size()) {
            char kind = format[i + 1];
            if (kind == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (kind == 's' || kind == 'd') {
                // "%d" also takes a string. Extra placeholders get nothing and extra values are
                // ignored: "A %s %% %d" with {"x"} gives "A x % ".
                if (next != values.end()) out += printable ? printableText(*next++) : *next++;
                ++i;
                continue;
            }
        }
        // An unknown sequence such as "%f" is left as it stands.
        out += c;
    }
    return out;
}

}  // namespace

std::string fillText(std::string_view format, std::initializer_list<std::string> values) {
    return fill(format, values, true);
}

std::string fillTextVerbatim(std::string_view format, std::initializer_list<std::string> values) {
    return fill(format, values, false);
}

namespace {

/// The length of the valid UTF-8 sequence at the start of text; 0 when there is none.
size_t utf8Length(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length;
    // low and high narrow the second byte's range to reject overlong forms (E0, F0), UTF-16
    // surrogates (ED) and code points above U+10FFFF (F4).
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // C0 and C1 would only start overlong two-byte forms; they are rejected together with F5
        // to FF and stray continuation bytes.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so a truncated character is escaped
    // byte by byte.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string printableText(std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8Length(text.substr(i));
        // C1 controls (U+0080 to U+009F) act on terminals as the C0 ones do.
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (length > 1 && !c1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        // Printable ASCII passes through; DEL, the other controls and invalid bytes (length 0)
        // fall to the escapes below, so ESC becomes "\x1b" and a lone FF becomes "\xff".
        if (length == 1 && c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c1) {
            const unsigned char code = static_cast<unsigned char>(text[i + 1]);
            out += "\\u00";
            out += Hex[code >> 4];
            out += Hex[code & 15];
            // The C1 branch consumes both bytes itself and skips the shared ++i.
            i += 2;
            continue;
        } else {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
        ++i;
    }
    return out;
}

std::string CatalogPath(const std::string& localeFolder, const std::string& code) {
    // Codes containing "/" and the codes "." and ".." are refused, so the code always names a
    // single subfolder of localeFolder.
    if (code.empty() || code.find('/') != std::string::npos || code == "." || code == "..") return {};
    std::error_code ec;
    std::string path = catalogFile(localeFolder, code);
    // Errors from is_regular_file go into ec and count as not found, so an unreadable folder
    // yields an empty path instead of throwing.
    if (std::filesystem::is_regular_file(path, ec)) return path;
    size_t region = code.find('_');
    // With no region, or with a code that starts with "_", there is nothing to fall back to;
    // "de_DE" tries de_DE and then de.
    if (region == std::string::npos || region == 0) return {};
    path = catalogFile(localeFolder, code.substr(0, region));
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

bool UseLanguage(const std::string& code, const std::string& localeFolder, std::string* error) {
    Language language{code, {}, localeFolder};
    bool loaded = false;
    std::string why;
    if (std::string path = CatalogPath(localeFolder, code); path.empty()) {
        why = "no catalog for \"" + code + "\" in " + localeFolder;
    } else {
        try {
            // If loading throws, language.catalog stays empty, and Tr then returns every msgid
            // unchanged.
            language.catalog = MoCatalog::load(path);
            loaded = true;
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    // Stored even when loading failed, so the code and the locale folder become current either
    // way.
    current().store(std::make_shared<const Language>(std::move(language)));
    // On success why stays empty, so the caller's error is cleared.
    if (error) *error = why;
    return loaded;
}

std::vector<std::pair<std::string, std::string>> TranslationsInEveryCatalog(
    std::initializer_list<std::string_view> msgids) {
    std::vector<std::pair<std::string, std::string>> found;
    // Only the folder is taken from the snapshot; the scan reads whichever catalogs are on disk
    // now, the current one included.
    const std::string folder = current().load()->localeFolder;
    if (folder.empty()) return found;
    std::error_code ec;
    // With ec, a missing folder ends the loop at once instead of throwing; the name of every entry
    // is tried as a language code.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = catalogFile(folder, entry.path().filename().string());
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        try {
            MoCatalog catalog = MoCatalog::load(path);
            for (std::string_view msgid : msgids) {
                const std::string* text = catalog.find(msgid);
                // Missing translations and translations equal to their msgid are skipped, since
                // they cannot tell a translated text from its msgid.
                if (text && *text != msgid) found.emplace_back(*text, std::string(msgid));
            }
        } catch (const std::exception&) {
            // A catalog the menu would refuse adds no readable forms either.
        }
    }
    return found;
}

std::string CurrentLanguage() { return current().load()->code; }

std::string LanguageFromEnvironment(const EnvironmentLookup& lookup) {
    // Only the first entry of the colon-separated list is used; an empty first entry, as in ":de",
    // falls through to the other variables.
    if (const char* list = lookup("LANGUAGE"); list && *list) {
        std::string_view first(list);
        first = first.substr(0, first.find(':'));
        if (!first.empty()) return plainCode(first);
    }
    // The first set, non-empty variable wins, so LC_ALL overrides LC_MESSAGES, and LC_MESSAGES
    // overrides LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (value && *value) return plainCode(value);
    }
    return "en";
}

std::string LanguageFromEnvironment() {
    // Reads the real process environment through std::getenv.
    return LanguageFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace pictavo::common
