#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pictavo::shell {

/// The code of the built-in first item of "Change GUI Language".
inline constexpr const char* EnglishCode = "en";

/// The folder of the shipped catalogs: "locale/" in the resource folder.
std::string LocaleFolder();

/// Makes code the interface language with the catalogs of localeFolder (LocaleFolder() when
/// empty). A code without a usable catalog shows the English texts.
void UseInterfaceLanguage(const std::string& code, const std::string& localeFolder = {});

/// At program start: the language the user's environment asks for.
void UseStartLanguage(const std::string& localeFolder = {});

/// The English name of a language code ("de" German, "pt_BR" Brazilian Portuguese), the message
/// identifier the menu translates; empty for a code not in the table.
std::string_view LanguageName(std::string_view code);

/// One item of "Change GUI Language".
struct LanguageItem {
    std::string code;
    /// The name in the interface language at the time the menu was built.
    std::string caption;
    bool checked = false;
};

/// The items of "Change GUI Language": "English" first, then one per entry of localeFolder whose
/// name has no extension and is a known code other than English, in name order; the item whose
/// code equals currentCode exactly is checked (English never is by building the menu).
std::vector<LanguageItem> LanguageMenuItems(const std::string& localeFolder, const std::string& currentCode);

/// The sub-menu is shown only when a catalog folder besides English was found.
inline bool LanguageMenuShown(const std::vector<LanguageItem>& items) { return items.size() > 1; }

/// SwitchLanguage's check rule: the first item whose code equals code exactly becomes the only
/// checked one; with none equal the check marks stay. False when none matched.
bool CheckLanguageItem(std::vector<LanguageItem>& items, const std::string& code);

}  // namespace pictavo::shell
