// The message template and the shipped catalogs against the sources.

#include "common/mo_catalog.h"
#include "support/po_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// The source root comes from a build-time define; the trailing "/" lets the paths below be joined
// by plain concatenation.
const std::string SourceDir = PICTAVO_SOURCE_DIR "/";

// Obsolete entries are dropped, so retired messages count neither as expected nor as present.
std::set<std::string> msgidsOf(const std::map<std::string, test::PoEntry>& entries) {
    std::set<std::string> ids;
    for (const auto& [id, entry] : entries)
        if (!entry.obsolete) ids.insert(id);
    return ids;
}

// Only files directly in po/ with the .po extension are listed, so the .pot template is not among
// them.
std::vector<std::string> shippedCatalogs() {
    std::vector<std::string> catalogs;
    for (const auto& entry : fs::directory_iterator(SourceDir + "po"))
        if (entry.path().extension() == ".po") catalogs.push_back(entry.path().string());
    return catalogs;
}

// Regenerates the template from every .cpp and .h under src with the configured extractor, then
// compares message ids both ways with the committed template.
TEST(MessageTemplate, HoldsEveryMessageOfTheSourcesAndNoOther) {
    test::TempDir dir;
    std::string list;
    for (const auto& entry : fs::recursive_directory_iterator(SourceDir + "src")) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") list += entry.path().string() + "\n";
    }
    // The source list goes to the extractor through --files-from, one path per line, instead of on
    // the command line.
    const std::string files = dir.file("files", list);
    const std::string fresh = dir.path() + "fresh.pot";
    const std::string command = std::string(PICTAVO_XGETTEXT_COMMAND) + " --files-from=" + files + " --output=" + fresh;
    // A nonzero exit of the extractor fails the test before anything is compared.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto expected = msgidsOf(test::readPoFile(fresh));
    const auto committed = msgidsOf(test::readPoFile(SourceDir + "po/pictavo.pot"));
    for (const auto& id : expected)
        EXPECT_TRUE(committed.count(id)) << "not in po/pictavo.pot (run make pot): " << id;
    for (const auto& id : committed)
        EXPECT_TRUE(expected.count(id)) << "in po/pictavo.pot but no longer in the sources (run make pot): " << id;
    // The lower bound fails an extraction that found nearly nothing, which the first loop alone
    // would let pass.
    EXPECT_GT(expected.size(), 100u);
}

// Every catalog must carry a translation of each live template message that is not fuzzy, not
// empty, and keeps the same placeholders in the same order and any access key.
TEST(ShippedCatalogs, TranslateEveryMessageAndKeepPlaceholdersAndAccessKeys) {
    const auto messages = msgidsOf(test::readPoFile(SourceDir + "po/pictavo.pot"));
    for (const auto& path : shippedCatalogs()) {
        SCOPED_TRACE(path);
        const auto entries = test::readPoFile(path);
        for (const auto& id : messages) {
            auto found = entries.find(id);
            // An entry that exists only as obsolete counts as missing, the same as no entry at
            // all.
            if (found == entries.end() || found->second.obsolete) {
                ADD_FAILURE() << "no translation of: " << id;
                continue;
            }
            const test::PoEntry& entry = found->second;
            EXPECT_FALSE(entry.fuzzy) << "fuzzy: " << id;
            // msgstr holds one text per plural form, and each form is checked on its own.
            for (const auto& text : entry.msgstr) {
                EXPECT_FALSE(text.empty()) << "untranslated: " << id;
                // An empty form is reported once above and then skipped, so it does not also fail
                // the placeholder check.
                if (text.empty()) continue;
                // Values are filled in order, so the order of the directives is part of the message.
                EXPECT_EQ(test::placeholdersOf(text), test::placeholdersOf(id)) << id << " -> " << text;
                // An access key is required only when the source text has one.
                if (test::hasAccessKey(id)) EXPECT_TRUE(test::hasAccessKey(text)) << "access key lost: " << id << " -> " << text;
            }
        }
    }
}

// Each catalog's stem is its locale code: po/de.po is looked for at
// <runtime>/locale/de/LC_MESSAGES/default.mo, which must load and hold over a hundred messages.
TEST(ShippedCatalogs, AreBuiltWhereTheProgramReadsThemAndLoad) {
    const char* runtime = std::getenv("PICTAVO_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    for (const auto& path : shippedCatalogs()) {
        const std::string code = fs::path(path).stem().string();
        const std::string mo = std::string(runtime) + "/locale/" + code + "/LC_MESSAGES/default.mo";
        SCOPED_TRACE(mo);
        common::MoCatalog catalog;
        ASSERT_NO_THROW(catalog = common::MoCatalog::load(mo));
        EXPECT_GT(catalog.size(), 100u);
    }
}

// Fixes how the checks above read texts: "%%" counts as a placeholder, "50% off" has none, "&&" is
// an escaped ampersand and a lone "&" followed by a space is no access key.
TEST(PoReader, PlaceholdersAndAccessKeysAsTheChecksSeeThem) {
    const std::pair<std::string, std::vector<std::string>> placeholders[] = {
        {"(%d/%d) Converting %s to %s", {"%d", "%d", "%s", "%s"}},
        {"100%% done, %u left, %1 and %2", {"%%", "%u", "%1", "%2"}},
        {"50% off", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : placeholders) EXPECT_EQ(test::placeholdersOf(text), expected) << text;
    EXPECT_TRUE(test::hasAccessKey("Add &Folders"));
    EXPECT_TRUE(test::hasAccessKey("&Datei"));
    EXPECT_FALSE(test::hasAccessKey("Fish && Chips"));
    EXPECT_FALSE(test::hasAccessKey("A & B"));
    EXPECT_FALSE(test::hasAccessKey("Datei"));
}

}  // namespace
}  // namespace pictavo
