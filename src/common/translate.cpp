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
    static std::atomic<std::shared_ptr<const Language>> language{std::make_shared<const Language>(Language{"en", {}, {}})};
    return language;
}

std::string catalogFile(const std::string& localeFolder, const std::string& code) {
    std::string folder = localeFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + code + "/LC_MESSAGES/default.mo";
}

/// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" -> "en".
std::string plainCode(std::string_view value) {
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return "en";
    return std::string(value);
}

}  // namespace

std::string Tr(std::string_view msgid) {
    std::shared_ptr<const Language> language = current().load();
    if (const std::string* text = language->catalog.find(msgid)) return *text;
    return std::string(msgid);
}

std::string fillText(std::string_view format, std::initializer_list<std::string> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            char kind = format[i + 1];
            if (kind == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (kind == 's' || kind == 'd') {
                if (next != values.end()) out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string CatalogPath(const std::string& localeFolder, const std::string& code) {
    if (code.empty() || code.find('/') != std::string::npos || code == "." || code == "..") return {};
    std::error_code ec;
    std::string path = catalogFile(localeFolder, code);
    if (std::filesystem::is_regular_file(path, ec)) return path;
    size_t region = code.find('_');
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
            language.catalog = MoCatalog::load(path);
            loaded = true;
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    current().store(std::make_shared<const Language>(std::move(language)));
    if (error) *error = why;
    return loaded;
}

std::vector<std::pair<std::string, std::string>> TranslationsInEveryCatalog(
    std::initializer_list<std::string_view> msgids) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string folder = current().load()->localeFolder;
    if (folder.empty()) return found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = catalogFile(folder, entry.path().filename().string());
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        try {
            MoCatalog catalog = MoCatalog::load(path);
            for (std::string_view msgid : msgids) {
                const std::string* text = catalog.find(msgid);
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
    if (const char* list = lookup("LANGUAGE"); list && *list) {
        std::string_view first(list);
        first = first.substr(0, first.find(':'));
        if (!first.empty()) return plainCode(first);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (value && *value) return plainCode(value);
    }
    return "en";
}

std::string LanguageFromEnvironment() {
    return LanguageFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace pictavo::common
