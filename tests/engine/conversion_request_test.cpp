/*
 * Checks two pieces of the conversion request. OptionValue and OptionFlag read keyed settings from
 * a block of CRLF-separated options, and StrToInt turns a numeric value into an integer.
 * BuildFormatTable fills a FormatTable that is then read back by index through FormatCodeAt,
 * FormatExtensionAt and FormatDisplayList. A bad index makes FormatCodeAt throw. FormatExtensionAt
 * instead reports the bad index through a FakeUserPrompt, and that message follows the language
 * chosen with common::UseLanguage.
 */
#include "engine/conversion_request.h"

#include "common/strict_int.h"
#include "support/fake_ui_host.h"
#include "support/fixtures.h"
#include "support/language_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace pictavo::engine {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using test::FakeUserPrompt;

// A block holding only textdelimit gives empty passwords and false flags for every other key. The
// delimiter itself reads as the text "-1", which StrToInt turns into the number -1.
TEST(ConvertOptions, DelimiterOnlyBlockReadsAsDefaults) {
    const std::string block = "\r\ntextdelimit=-1\r\n";
    EXPECT_EQ(OptionValue(block, option_key::OpenPassword), "");
    EXPECT_EQ(OptionValue(block, option_key::WorkbookProtectPassword), "");
    EXPECT_EQ(OptionValue(block, option_key::WorksheetProtectPassword), "");
    EXPECT_FALSE(OptionFlag(block, option_key::RunPlugin));
    EXPECT_FALSE(OptionFlag(block, option_key::RunPluginSave));
    EXPECT_EQ(OptionValue(block, option_key::TextDelimit), "-1");
    EXPECT_EQ(StrToInt(OptionValue(block, option_key::TextDelimit)), -1);
}

TEST(ConvertOptions, ValueNeedsItsKeyWithEqualsAndATerminator) {
    // Unterminated at the end of the block: empty, though characters follow the "=".
    EXPECT_EQ(OptionValue("\r\ntextdelimit=2\r\n\r\nopenpassword=secret", option_key::OpenPassword), "");
    // A value is read only when its key is followed by "=" and the value ends with CRLF. With
    // nothing between "=" and the terminator, the result is empty, the same as for an absent key.
    EXPECT_EQ(OptionValue("\r\nopenpassword=secret\r\n", option_key::OpenPassword), "secret");
    EXPECT_EQ(OptionValue("\r\nopenpassword=\r\n", option_key::OpenPassword), "");
    // The first occurrence wins.
    EXPECT_EQ(OptionValue("\r\ntextdelimit=3\r\ntextdelimit=5\r\n\r\ntextdelimit=4\r\n", option_key::TextDelimit),
              "3");
    // Case-sensitive keys, and a key without "=" reads as absent.
    EXPECT_EQ(OptionValue("\r\nOpenPassword=secret\r\n", option_key::OpenPassword), "");
    EXPECT_EQ(OptionValue("\r\nopenpassword\r\n", option_key::OpenPassword), "");
    // Flags follow the same case rule, so the upper-case spelling does not set RunPlugin.
    EXPECT_FALSE(OptionFlag("\r\nRUNPLUGIN\r\n", option_key::RunPlugin));
    // A value never spans a line: it ends at the next option.
    EXPECT_EQ(OptionValue("\r\nsheetrangedelimit=2\r\nrunplugin\r\n", option_key::SheetRangeDelimit), "2");
}

// runpluginsave on its own makes RunPlugin read as set. runplugin on its own leaves RunPluginSave
// false, so the implication runs one way only.
TEST(ConvertOptions, SavingTheSourceImpliesRunningTheMacro) {
    const std::string block = "\r\nrunpluginsave\r\ntextdelimit=-1\r\n\r\n";
    EXPECT_TRUE(OptionFlag(block, option_key::RunPlugin));
    EXPECT_TRUE(OptionFlag(block, option_key::RunPluginSave));
    EXPECT_TRUE(OptionFlag("\r\nrunplugin\r\n", option_key::RunPlugin));
    EXPECT_FALSE(OptionFlag("\r\nrunplugin\r\n", option_key::RunPluginSave));
}

// OptionValue returns the text without checking it. Only StrToInt rejects it, throwing
// ConvertError with the quoted value in the message.
TEST(ConvertOptions, NonNumericDelimiterRaisesThePlatformMessage) {
    const std::string value = OptionValue("\r\ntextdelimit=tab\r\n", option_key::TextDelimit);
    EXPECT_THAT([&] { StrToInt(value); }, ThrowsMessage<ConvertError>(StrEq("'tab' is not a valid integer value")));
}

// BuildFormatTable returns an empty string here and leaves five rows. Each display line is
// "code=caption", and the lines are joined by CRLF with no trailing separator.
TEST(FormatTable, HoldsTheFormatsInOrderWithTheOldCodesFirst) {
    FormatTable table;
    EXPECT_EQ(BuildFormatTable(table), "");
    ASSERT_EQ(table.count(), 5);
    // Stored settings keep an index and watcher.ini a caption: the first three never move.
    EXPECT_EQ(FormatDisplayList(table),
              "17=JPG/JPEG Files(*.jpg)\r\n19=BMP Files(*.bmp)\r\n16=GIF Files(*.gif)\r\n18=PNG Files(*.png)\r\n"
              "100=WebP Files(*.webp)");
    // Code and extension for each index, in table order.
    const std::pair<const char*, const char*> rows[] = {
        {"17", ".jpg"}, {"19", ".bmp"}, {"16", ".gif"}, {"18", ".png"}, {"100", ".webp"}};
    FakeUserPrompt prompt;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(FormatCodeAt(table, i), rows[i].first);
        EXPECT_EQ(FormatExtensionAt(table, i, prompt), rows[i].second);
    }
    // Valid indexes never open a message box.
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_EQ(table.at(0).displayText, "17=JPG/JPEG Files(*.jpg)");
    // An empty table gives an empty display list.
    EXPECT_EQ(FormatDisplayList(FormatTable{}), "");
}

// The two lookups treat a bad index differently. FormatCodeAt throws std::out_of_range with the
// index in its message. FormatExtensionAt returns an empty extension and reports the index through
// the prompt.
TEST(FormatTable, IndexOutsideTheTable) {
    FormatTable table;
    BuildFormatTable(table);
    for (int index : {5, -1}) {
        EXPECT_THAT([&] { FormatCodeAt(table, index); },
                    ThrowsMessage<std::out_of_range>(StrEq("List index out of bounds (" + std::to_string(index) + ")")));
    }
    FakeUserPrompt prompt;
    EXPECT_EQ(FormatExtensionAt(table, 5, prompt), "");
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, "Destination file format 5 does not exist!");
    EXPECT_EQ(prompt.boxes[0].caption, "Pictavo");

    // The English text with its placeholder is the message identifier; the index fills the translation.
    test::LanguageGuard guard;
    // Once German is chosen from the test locale folder, the same call appends a second box whose
    // translated text has -1 filled in.
    common::UseLanguage("de", test::testLocaleFolder());
    EXPECT_EQ(FormatExtensionAt(table, -1, prompt), "");
    ASSERT_EQ(prompt.boxes.size(), 2u);
    EXPECT_EQ(prompt.boxes[1].text, "Zielformat -1 gibt es nicht!");
}

}  // namespace
}  // namespace pictavo::engine
