/*
 * Checks the message catalog reader and the translation functions built on it. MoCatalog parses
 * compiled catalogs in either byte order and refuses damaged or non-UTF-8 ones. UseLanguage
 * switches the catalog Tr reads, while CurrentLanguage reports the requested code even when
 * loading fails. printableText and fillText escape control and invalid bytes in filled-in values,
 * and LanguageFromEnvironment picks the start language from the locale variables. Tests that
 * switch language hold a LanguageGuard and build a LocaleFolder from the test catalogs.
 */
#include "common/mo_catalog.h"
#include "common/translate.h"

#include "support/language_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace pictavo::common {
namespace {

// PICTAVO_TEST_CATALOGS must be a string literal, since it is joined to "/" by adjacent-literal
// concatenation.
const std::string Catalogs = PICTAVO_TEST_CATALOGS "/";

std::string bytesOf(const std::string& name) { return test::readFile(Catalogs + name); }

/// A locale folder holding the test catalog as "code" and the Latin-1 one as "latin".
struct LocaleFolder {
    test::TempDir dir;
    std::string path = dir.folder("locale");
    LocaleFolder() {
        // Catalogs go under <code>/LC_MESSAGES/default.mo, so "xx" and "latin" are the codes
        // UseLanguage is given.
        dir.file("locale/xx/LC_MESSAGES/default.mo", bytesOf("test-little.mo"));
        dir.file("locale/latin/LC_MESSAGES/default.mo", bytesOf("latin1.mo"));
    }
};

TEST(MoCatalog, ReadsWhatMsgfmtWritesInBothByteOrders) {
    for (const char* file : {"test-little.mo", "test-big.mo"}) {
        SCOPED_TRACE(file);
        MoCatalog catalog = MoCatalog::parse(bytesOf(file));
        const std::map<std::string, const char*> expected = {
            {"Add Files", "Dateien hinzufügen"},
            {"Error, reason is %s", "Fehler, Grund: %s"},
            {"%d file", "%d Datei"},  // a plural entry answers its singular with the first form
            {"漢字", "Kanji"},
            {"Untranslated", nullptr},
            {"Fuzzy", nullptr},  // msgfmt leaves fuzzy entries out
            {"Check", nullptr},  // only under its context
            {"", nullptr},       // the header is no message
            {"Add files", nullptr},
        };
        for (const auto& [msgid, text] : expected) {
            const std::string* found = catalog.find(msgid);
            if (text) {
                ASSERT_NE(found, nullptr) << msgid;
                EXPECT_EQ(*found, text);
            } else {
                EXPECT_EQ(found, nullptr) << msgid;
            }
        }
    }
}

TEST(MoCatalog, RefusesCatalogsItCannotTrust) {
    const std::string good = bytesOf("test-little.mo");
    // The header word at offset 12 holds the originals table's offset, and its two low bytes are
    // enough for this small file. The first entry there begins with a string length, so writing
    // the file size into it points a string past the end.
    const size_t originalsAt = uint8_t(good[12]) | uint8_t(good[13]) << 8;
    auto withWord = [&](size_t offset, uint32_t value) {
        std::string bytes = good;
        // Writes the value little-endian, matching the byte order of test-little.mo.
        for (int i = 0; i < 4; ++i) bytes[offset + i] = char(value >> (8 * i));
        return bytes;
    };
    const std::map<std::string, std::string> cases = {
        {"not UTF-8", bytesOf("latin1.mo")},
        {"empty", ""},
        {"wrong magic", withWord(0, 0x12345678)},
        {"unknown revision", withWord(4, 0x20000)},
        {"count beyond the file", withWord(8, 0x10000000)},
        {"table beyond the file", withWord(12, uint32_t(good.size()))},
        {"translations beyond the file", withWord(16, uint32_t(good.size() - 4))},
        {"string beyond the file", withWord(originalsAt, uint32_t(good.size()))},
    };
    for (const auto& [what, bytes] : cases) EXPECT_THROW(MoCatalog::parse(bytes), CatalogError) << what;
    // Every cut of a good file is refused or read, never read outside its bytes.
    for (size_t length = 0; length < good.size(); ++length) {
        // Each prefix must either parse or throw CatalogError; any other exception escapes the
        // loop and fails the test.
        try {
            MoCatalog::parse(std::string_view(good).substr(0, length));
        } catch (const CatalogError&) {
        }
    }
    EXPECT_THROW(MoCatalog::load(Catalogs + "missing.mo"), std::system_error);
}

TEST(Translate, FilledInValuesAreShownOnOnePrintableLine) {
    const struct {
        std::string value, shown;
    } cases[] = {
        {"a\n09:05:07   Error, forged", "a\\n09:05:07   Error, forged"},
        {"tab\there\r", "tab\\there\\r"},
        {"\x1b[31mred\x07", "\\x1b[31mred\\x07"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"\xc2\x9b" "2J", "\\u009b2J"},  // a C1 control in UTF-8
        {"Größe 会議 \xf0\x9f\x93\x8a.pptx", "Größe 会議 \xf0\x9f\x93\x8a.pptx"},
        {"latin1 \xe9t\xe9 \xff", "latin1 \\xe9t\\xe9 \\xff"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"cut \xe4\xbc", "cut \\xe4\\xbc"},
        {"C:\\talks\\n (1).ppt", "C:\\talks\\n (1).ppt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printableText(c.value), c.shown);
        // fillText escapes each %s value the same way but keeps the template's own newline, and
        // turns %% into a single %.
        EXPECT_EQ(fillText("Error, Can not convert %s! Error Reason is %s %d%%\n", {c.value, "x", "5"}),
                  "Error, Can not convert " + c.shown + "! Error Reason is x 5%\n");
    }
}

TEST(Translate, SwitchesCatalogsAndKeepsTheChosenCode) {
    test::LanguageGuard guard;
    LocaleFolder locale;
    // The test expects English at the start, where Tr gives back the text it was given.
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_EQ(Tr("Add Files"), "Add Files");

    EXPECT_TRUE(UseLanguage("xx", locale.path));
    EXPECT_EQ(Tr("Add Files"), "Dateien hinzufügen");
    EXPECT_EQ(Tr("Untranslated"), "Untranslated");

    // A regional code borrows the language's catalog, but stays the code reported.
    EXPECT_TRUE(UseLanguage("xx_YY", locale.path));
    EXPECT_EQ(CurrentLanguage(), "xx_YY");
    EXPECT_EQ(Tr("Add Files"), "Dateien hinzufügen");

    // Unknown codes, the Latin-1 catalog, an empty code and codes holding path parts all fail with
    // an error text. CurrentLanguage still reports the code asked for, and Tr falls back to
    // untranslated text.
    for (const char* code : {"fr", "latin", "..", "xx/../xx", ""}) {
        std::string error;
        EXPECT_FALSE(UseLanguage(code, locale.path, &error)) << code;
        EXPECT_FALSE(error.empty()) << code;
        EXPECT_EQ(CurrentLanguage(), code);
        EXPECT_EQ(Tr("Add Files"), "Add Files") << code;
    }
    // A missing locale folder also fails, leaving untranslated text.
    EXPECT_FALSE(UseLanguage("xx", locale.path + "missing"));
    EXPECT_EQ(Tr("Add Files"), "Add Files");
}

TEST(Translate, ReadersOnOtherThreadsSeeOneWholeLanguage) {
    test::LanguageGuard guard;
    LocaleFolder locale;
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                std::string text = Tr("Error, reason is %s");
                // Any other text would come from a catalog caught halfway through a switch.
                if (text != "Error, reason is %s" && text != "Fehler, Grund: %s") ++wrong;
            }
        });
    }
    // 200 switches alternate between xx and en while both readers keep calling Tr.
    for (int i = 0; i < 200; ++i) UseLanguage(i % 2 ? "xx" : "en", locale.path);
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong, 0);
}

TEST(Translate, StartLanguageComesFromTheEnvironment) {
    using Env = std::map<std::string, std::string>;
    // Per the cases: LANGUAGE wins over LC_ALL, LC_ALL over LC_MESSAGES, and LC_MESSAGES over
    // LANG, with LANGUAGE winning even over a LANG of C. C and POSIX mean en, and the part after
    // '.' or '@' is dropped. Only LANGUAGE's first entry counts, and an empty value or an empty
    // first entry passes on to the next variable.
    const std::pair<Env, std::string> cases[] = {
        {{}, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LC_ALL", "POSIX"}, {"LANG", "fr_FR"}}, "en"},
        {{{"LC_MESSAGES", "pt_BR.utf8"}, {"LANG", "fr_FR"}}, "pt_BR"},
        {{{"LC_ALL", "sr_RS@latin"}, {"LC_MESSAGES", "pt_BR"}}, "sr_RS"},
        {{{"LANGUAGE", "ja:en"}, {"LC_ALL", "de_DE"}}, "ja"},
        {{{"LANGUAGE", "zh_CN.UTF-8:de"}, {"LANG", "C"}}, "zh_CN"},
        {{{"LANGUAGE", ""}, {"LANG", "es_ES"}}, "es_ES"},
        {{{"LANGUAGE", ":de"}, {"LANG", "es_ES"}}, "es_ES"},
        {{{"LC_ALL", ""}, {"LANG", "es_ES"}}, "es_ES"},
    };
    for (const auto& [env, expected] : cases) {
        // Names are looked up in the case's map instead of the process environment; a name not in
        // the map gives nullptr.
        auto lookup = [&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(LanguageFromEnvironment(lookup), expected) << testing::PrintToString(env);
    }
}

}  // namespace
}  // namespace pictavo::common
