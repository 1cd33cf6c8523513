#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Marks a text for the message template without translating it at that place: static tables
/// and texts that Tr() translates where they are shown.
#define N_(text) text

namespace pictavo::common {

/// msgid in the current interface language; msgid unchanged when the current catalog has no
/// translation for it or no catalog is loaded. Safe to call from any thread. Translate a format
/// first, then fill it in.
std::string Tr(std::string_view msgid);

/// Fills "%s" and "%d" in a message, in order, with the given texts shown printable (below); "%%"
/// gives "%". A translation that asks for more values than given gets empty ones.
std::string fillText(std::string_view format, std::initializer_list<std::string> values);

/// fillText for values of our own that may span lines (a list of log lines, a hint): put in as
/// they stand.
std::string fillTextVerbatim(std::string_view format, std::initializer_list<std::string> values);

/// The text as one printable line: control characters written as C escapes ("\n", "\t",
/// "\x1b"), and bytes that are not UTF-8 as "\xNN". Names are only ever shown this way, so that
/// a file name cannot break or forge a log line or a status text.
std::string printableText(std::string_view text);

/// Makes code the current interface language, with the catalog
/// localeFolder/<code>/LC_MESSAGES/default.mo, or the one of the code without its region ("de" for
/// "de_DE"). The code becomes current even without a usable catalog (English texts then); the
/// result says whether a catalog was loaded, and error (when given) why not.
bool UseLanguage(const std::string& code, const std::string& localeFolder, std::string* error = nullptr);

/// Each catalog's translation of each msgid, as (translation, msgid) pairs, leaving out
/// translations equal to their msgid: to read back texts that an earlier version stored
/// translated. The catalogs are those of the locale folder of the last UseLanguage call.
std::vector<std::pair<std::string, std::string>> TranslationsInEveryCatalog(
    std::initializer_list<std::string_view> msgids);

/// The current interface language's code, as it was chosen ("de_DE" stays "de_DE"); "en" before
/// any choice.
std::string CurrentLanguage();

/// The catalog file for code under localeFolder, falling back to the code without its region;
/// empty when neither exists.
std::string CatalogPath(const std::string& localeFolder, const std::string& code);

/// Reads one environment variable; nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

/// The language the user's environment asks for: the first set one of LANGUAGE (its first
/// entry), LC_ALL, LC_MESSAGES and LANG, without codeset and modifier ("de_DE.UTF-8@euro" gives
/// "de_DE"); "C", "POSIX" or nothing set give "en".
std::string LanguageFromEnvironment(const EnvironmentLookup& lookup);
std::string LanguageFromEnvironment();

}  // namespace pictavo::common
