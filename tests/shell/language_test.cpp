/*
 * Tests the interface language support. The language menu is built from the subfolder names of a
 * locale folder, and display names come from a table and are translated. Switching marks one menu
 * item, and a language code without a catalog falls back to English text. Tests that switch the
 * interface language hold a test::LanguageGuard for their whole run.
 */
#include "shell/language.h"

#include "common/translate.h"
#include "support/fixtures.h"
#include "support/language_guard.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::shell {
namespace {

using Items = std::vector<std::pair<std::string, bool>>;

// Reduces menu items to (code, checked) pairs so whole menus compare with one EXPECT_EQ.
Items codesOf(const std::vector<LanguageItem>& items) {
    Items codes;
    for (const auto& item : items) codes.emplace_back(item.code, item.checked);
    return codes;
}

// The English item always comes first and no second English item is added. Unknown codes and names
// with an extension are skipped, and the rest follow in name order. An item is checked only on an
// exact code match, so "de_DE" checks nothing, and "en" stays unchecked even when current is "en".
// The menu is shown only with more than one item.
TEST(LanguageMenu, ItemsFromTheCatalogFolders) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::string current;
        Items expected;
    };
    const Case cases[] = {
        {"no locale entries", {}, "en", {{"en", false}}},
        {"German and French, in name order", {"fr", "de"}, "en", {{"en", false}, {"de", false}, {"fr", false}}},
        {"no language code", {"xx", "de"}, "en", {{"en", false}, {"de", false}}},
        {"English adds no second item", {"en", "de"}, "en", {{"en", false}, {"de", false}}},
        {"a regional English does", {"en_GB"}, "en", {{"en", false}, {"en_GB", false}}},
        {"names with an extension", {"de.bak", "fr.mo"}, "en", {{"en", false}}},
        {"the current code checks its item", {"de", "fr"}, "fr", {{"en", false}, {"de", false}, {"fr", true}}},
        {"only the exact code checks", {"de"}, "de_DE", {{"en", false}, {"de", false}}},
        {"regional forms", {"pt_BR", "zh_CN", "zh_TW"}, "zh_CN",
         {{"en", false}, {"pt_BR", false}, {"zh_CN", true}, {"zh_TW", false}}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const auto& entry : c.entries) dir.folder("locale/" + entry);
        auto items = LanguageMenuItems(dir.path() + "locale/", c.current);
        EXPECT_EQ(codesOf(items), c.expected) << c.what;
        EXPECT_EQ(LanguageMenuShown(items), c.expected.size() > 1) << c.what;
    }
    // A locale folder that does not exist still yields the English item alone.
    EXPECT_EQ(codesOf(LanguageMenuItems("/nonexistent/locale/", "en")), (Items{{"en", false}}));
}

TEST(LanguageMenu, NamesComeFromTheTableAndAreTranslated) {
    test::LanguageGuard guard;
    test::TempDir dir;
    for (const char* code : {"de", "fr", "pt_BR", "zh_TW", "nb"}) dir.folder(std::string("locale/") + code);
    auto captions = [&] {
        std::vector<std::string> texts;
        for (const auto& item : LanguageMenuItems(dir.path() + "locale/", common::CurrentLanguage()))
            texts.push_back(item.caption);
        return texts;
    };
    // Captions follow the item order, which is sorted by code (de, fr, nb, pt_BR, zh_TW).
    EXPECT_THAT(captions(), testing::ElementsAre("English", "German", "French", "Norwegian Bokmaal",
                                                 "Brazilian Portuguese", "Chinese (Tranditional)"));
    UseInterfaceLanguage("de", test::testLocaleFolder());
    // After switching to German, only the captions that have a German translation change; the
    // others stay as in the table.
    EXPECT_THAT(captions(), testing::ElementsAre("Englisch", "Deutsch", "Französisch", "Norwegian Bokmaal",
                                                 "Brazilian Portuguese", "Chinese (Tranditional)"));
    EXPECT_EQ(LanguageName("xx"), "");
    // The name table also covers codes that have no folder here, while an unknown code gives an
    // empty name.
    EXPECT_EQ(LanguageName("de_AT"), "Austrian German");
}

// Matching is case-sensitive. A miss returns false and leaves every mark alone, while a hit checks
// that item and clears all the others.
TEST(LanguageMenu, SwitchingChecksTheFirstEqualItemOrLeavesTheMarks) {
    std::vector<LanguageItem> items{{"en", "English", false}, {"de", "German", true}, {"fr", "French", false}};
    EXPECT_FALSE(CheckLanguageItem(items, "es"));
    EXPECT_EQ(codesOf(items), (Items{{"en", false}, {"de", true}, {"fr", false}}));
    EXPECT_FALSE(CheckLanguageItem(items, "FR"));
    EXPECT_TRUE(CheckLanguageItem(items, "en"));
    EXPECT_EQ(codesOf(items), (Items{{"en", true}, {"de", false}, {"fr", false}}));
}

TEST(InterfaceLanguage, ACodeWithoutItsCatalogShowsEnglishAndStaysTheCode) {
    test::LanguageGuard guard;
    UseInterfaceLanguage("de", test::testLocaleFolder());
    EXPECT_EQ(common::Tr("Same File Path"), "Gleicher Dateipfad");
    UseInterfaceLanguage("es", test::testLocaleFolder());
    // The current code stays "es" even without its catalog, and Tr then returns the source text
    // unchanged.
    EXPECT_EQ(common::CurrentLanguage(), "es");
    EXPECT_EQ(common::Tr("Same File Path"), "Same File Path");
}

}  // namespace
}  // namespace pictavo::shell
