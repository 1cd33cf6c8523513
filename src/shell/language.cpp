/*
 * Maps language codes to English names and builds the items of the language menu from the catalog
 * folders it finds. The table keeps the names in English; common::Tr translates them only when
 * LanguageMenuItems runs, so captions follow the interface language of that moment.
 * UseInterfaceLanguage and UseStartLanguage hand a code to common::UseLanguage, taking
 * LocaleFolder() when no folder is given. LanguageMenuItems lists a folder and keeps the entries
 * LanguageName knows, and CheckLanguageItem later moves the single check mark among the items it
 * returned.
 */
#include "shell/language.h"

#include "common/state_folders.h"
#include "common/translate.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace pictavo::shell {

namespace {

// One table row: both pointers refer to string literals, so a row owns no storage and the whole
// table can be constexpr.
struct CodeName {
    const char* code;
    const char* name;
};

// The ISO 639-1 codes with their English names, then the regional forms the menu names.
constexpr CodeName LanguageTable[] = {
    {"aa", N_("Afar")}, {"ab", N_("Abkhazian")}, {"ae", N_("Avestan")}, {"af", N_("Afrikaans")},
    {"ak", N_("Akan")}, {"am", N_("Amharic")}, {"an", N_("Aragonese")}, {"ar", N_("Arabic")},
    {"as", N_("Assamese")}, {"av", N_("Avaric")}, {"ay", N_("Aymara")}, {"az", N_("Azerbaijani")},
    {"ba", N_("Bashkir")}, {"be", N_("Belarusian")}, {"bg", N_("Bulgarian")}, {"bh", N_("Bihari")},
    {"bi", N_("Bislama")}, {"bm", N_("Bambara")}, {"bn", N_("Bengali")}, {"bo", N_("Tibetan")},
    {"br", N_("Breton")}, {"bs", N_("Bosnian")}, {"ca", N_("Catalan")}, {"ce", N_("Chechen")},
    {"ch", N_("Chamorro")}, {"co", N_("Corsican")}, {"cr", N_("Cree")}, {"cs", N_("Czech")},
    {"cu", N_("Church Slavic")}, {"cv", N_("Chuvash")}, {"cy", N_("Welsh")}, {"da", N_("Danish")},
    {"de", N_("German")}, {"dv", N_("Divehi")}, {"dz", N_("Dzongkha")}, {"ee", N_("Ewe")},
    {"el", N_("Greek")}, {"en", N_("English")}, {"eo", N_("Esperanto")}, {"es", N_("Spanish")},
    {"et", N_("Estonian")}, {"eu", N_("Basque")}, {"fa", N_("Persian")}, {"ff", N_("Fulah")},
    {"fi", N_("Finnish")}, {"fj", N_("Fijian")}, {"fo", N_("Faroese")}, {"fr", N_("French")},
    {"fy", N_("Western Frisian")}, {"ga", N_("Irish")}, {"gd", N_("Scottish Gaelic")}, {"gl", N_("Galician")},
    {"gn", N_("Guarani")}, {"gu", N_("Gujarati")}, {"gv", N_("Manx")}, {"ha", N_("Hausa")},
    {"he", N_("Hebrew")}, {"hi", N_("Hindi")}, {"ho", N_("Hiri Motu")}, {"hr", N_("Croatian")},
    {"ht", N_("Haitian")}, {"hu", N_("Hungarian")}, {"hy", N_("Armenian")}, {"hz", N_("Herero")},
    {"ia", N_("Interlingua")}, {"id", N_("Indonesian")}, {"ie", N_("Interlingue")}, {"ig", N_("Igbo")},
    {"ii", N_("Sichuan Yi")}, {"ik", N_("Inupiaq")}, {"io", N_("Ido")}, {"is", N_("Icelandic")},
    {"it", N_("Italian")}, {"iu", N_("Inuktitut")}, {"ja", N_("Japanese")}, {"jv", N_("Javanese")},
    {"ka", N_("Georgian")}, {"kg", N_("Kongo")}, {"ki", N_("Kikuyu")}, {"kj", N_("Kuanyama")},
    {"kk", N_("Kazakh")}, {"kl", N_("Greenlandic")}, {"km", N_("Khmer")}, {"kn", N_("Kannada")},
    {"ko", N_("Korean")}, {"kr", N_("Kanuri")}, {"ks", N_("Kashmiri")}, {"ku", N_("Kurdish")},
    {"kv", N_("Komi")}, {"kw", N_("Cornish")}, {"ky", N_("Kirghiz")}, {"la", N_("Latin")},
    {"lb", N_("Luxembourgish")}, {"lg", N_("Ganda")}, {"li", N_("Limburgish")}, {"ln", N_("Lingala")},
    {"lo", N_("Lao")}, {"lt", N_("Lithuanian")}, {"lu", N_("Luba-Katanga")}, {"lv", N_("Latvian")},
    {"mg", N_("Malagasy")}, {"mh", N_("Marshallese")}, {"mi", N_("Maori")}, {"mk", N_("Macedonian")},
    {"ml", N_("Malayalam")}, {"mn", N_("Mongolian")}, {"mo", N_("Moldavian")}, {"mr", N_("Marathi")},
    {"ms", N_("Malay")}, {"mt", N_("Maltese")}, {"my", N_("Burmese")}, {"na", N_("Nauru")},
    {"nb", N_("Norwegian Bokmaal")}, {"nd", N_("North Ndebele")}, {"ne", N_("Nepali")}, {"ng", N_("Ndonga")},
    {"nl", N_("Dutch")}, {"nn", N_("Norwegian Nynorsk")}, {"no", N_("Norwegian")}, {"nr", N_("South Ndebele")},
    {"nv", N_("Navajo")}, {"ny", N_("Chichewa")}, {"oc", N_("Occitan")}, {"oj", N_("Ojibwa")},
    {"om", N_("Oromo")}, {"or", N_("Oriya")}, {"os", N_("Ossetian")}, {"pa", N_("Panjabi")},
    {"pi", N_("Pali")}, {"pl", N_("Polish")}, {"ps", N_("Pushto")}, {"pt", N_("Portuguese")},
    {"qu", N_("Quechua")}, {"rm", N_("Romansh")}, {"rn", N_("Rundi")}, {"ro", N_("Romanian")},
    {"ru", N_("Russian")}, {"rw", N_("Kinyarwanda")}, {"sa", N_("Sanskrit")}, {"sc", N_("Sardinian")},
    {"sd", N_("Sindhi")}, {"se", N_("Northern Sami")}, {"sg", N_("Sango")}, {"si", N_("Sinhala")},
    {"sk", N_("Slovak")}, {"sl", N_("Slovenian")}, {"sm", N_("Samoan")}, {"sn", N_("Shona")},
    {"so", N_("Somali")}, {"sq", N_("Albanian")}, {"sr", N_("Serbian")}, {"ss", N_("Swati")},
    {"st", N_("Southern Sotho")}, {"su", N_("Sundanese")}, {"sv", N_("Swedish")}, {"sw", N_("Swahili")},
    {"ta", N_("Tamil")}, {"te", N_("Telugu")}, {"tg", N_("Tajik")}, {"th", N_("Thai")},
    {"ti", N_("Tigrinya")}, {"tk", N_("Turkmen")}, {"tl", N_("Tagalog")}, {"tn", N_("Tswana")},
    {"to", N_("Tonga")}, {"tr", N_("Turkish")}, {"ts", N_("Tsonga")}, {"tt", N_("Tatar")},
    {"tw", N_("Twi")}, {"ty", N_("Tahitian")}, {"ug", N_("Uighur")}, {"uk", N_("Ukrainian")},
    {"ur", N_("Urdu")}, {"uz", N_("Uzbek")}, {"ve", N_("Venda")}, {"vi", N_("Vietnamese")},
    {"vo", N_("Volapuk")}, {"wa", N_("Walloon")}, {"wo", N_("Wolof")}, {"xh", N_("Xhosa")},
    {"yi", N_("Yiddish")}, {"yo", N_("Yoruba")}, {"za", N_("Zhuang")}, {"zh", N_("Chinese")},
    {"zu", N_("Zulu")},
    {"de_AT", N_("Austrian German")}, {"de_CH", N_("Swiss German")}, {"en_AU", N_("Australian English")},
    {"en_CA", N_("Canadian English")}, {"en_GB", N_("British English")}, {"en_US", N_("American English")},
    {"fr_BE", N_("Walloon")}, {"nl_BE", N_("Flemish")}, {"pt_BR", N_("Brazilian Portuguese")},
    // "Tranditional" as the original program spells it: existing catalogs translate this very text.
    {"zh_CN", N_("Chinese (Simplified)")}, {"zh_TW", N_("Chinese (Tranditional)")},
};

}  // namespace

// Plain concatenation: whatever resourceFolder() returns is followed directly by "locale/", with
// no separator added.
std::string LocaleFolder() { return resourceFolder() + "locale/"; }

void UseInterfaceLanguage(const std::string& code, const std::string& localeFolder) {
    // An empty folder stands for the shipped catalogs, so the default argument {} selects
    // LocaleFolder().
    common::UseLanguage(code, localeFolder.empty() ? LocaleFolder() : localeFolder);
}

void UseStartLanguage(const std::string& localeFolder) {
    // The environment's code passes through unchanged, so it is handled like any code a user
    // picks.
    UseInterfaceLanguage(common::LanguageFromEnvironment(), localeFolder);
}

std::string_view LanguageName(std::string_view code) {
    // Linear scan with an exact, case-sensitive match: "pt_BR" finds Brazilian Portuguese, while
    // "pt-BR" or "DE" find nothing. Lookup is by code, so the two rows named "Walloon" ("wa" and
    // "fr_BE") do not clash.
    for (const auto& entry : LanguageTable)
        if (code == entry.code) return entry.name;
    return {};
}

std::vector<LanguageItem> LanguageMenuItems(const std::string& localeFolder, const std::string& currentCode) {
    // The English item always leads and is never checked here, whatever currentCode is; its
    // caption is translated like the others.
    std::vector<LanguageItem> items{{EnglishCode, common::Tr("English"), false}};
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing: the listing is
    // then empty, and an error during iteration ends the loop with the names gathered so far.
    for (std::filesystem::directory_iterator it(localeFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Only the name is tested: any name holding a dot, such as "de.mo" or ".cache", is
        // dropped, and a plain file named "de" passes just as a folder would.
        if (name.find('.') == std::string::npos) names.push_back(std::move(name));
    }
    // A listing in name order, as the original platform's folder listing came.
    std::sort(names.begin(), names.end());
    // The sort compares bytes, so "pt" comes before "pt_BR" and "zh_CN" before "zh_TW".
    for (const auto& code : names) {
        std::string_view name = LanguageName(code);
        // Compared untranslated, so an "en" folder never adds a second English item.
        if (name.empty() || name == "English") continue;
        // The check needs an exact match: with currentCode "de_DE" and a folder "de", no item is
        // checked. Tr receives the untranslated table name.
        items.push_back({code, common::Tr(name), code == currentCode});
    }
    return items;
}

bool CheckLanguageItem(std::vector<LanguageItem>& items, const std::string& code) {
    // The first item with an equal code is the target; without one the items are left untouched
    // and false comes back.
    auto found = std::find_if(items.begin(), items.end(), [&](const LanguageItem& item) { return item.code == code; });
    if (found == items.end()) return false;
    // Compares addresses, so exactly one item ends checked even when a later item carries the same
    // code.
    for (auto& item : items) item.checked = &item == &*found;
    return true;
}

}  // namespace pictavo::shell
