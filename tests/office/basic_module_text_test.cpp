/*
 * Checks how prepareBasicModule turns an exported Basic module into text the office can load, and
 * checks the isBasicIdentifier helper. The module name comes from its attribute line, or from the
 * file name when that line is missing. The source loses its attribute lines, gains the VBA-support
 * option and ends with a dispatcher function that calls each public procedure by name.
 */
#include "office/basic_module_text.h"

#include <gtest/gtest.h>

namespace pictavo::office {
namespace {

TEST(BasicModuleText, EditorExportBecomesAVbaModeModuleWithItsProcedures) {
    // The input has a leading byte-order mark, CRLF line ends, a name attribute and an attribute
    // inside a procedure; the expected source has none of these and uses LF ends.
    auto m = prepareBasicModule("\xEF\xBB\xBF"
                                "Attribute VB_Name = \"Plugin\"\r\n"
                                "Option Explicit\r\n"
                                "Public Sub BeforeConversion()\r\n"
                                "Attribute BeforeConversion.VB_Description = \"runs first\"\r\n"
                                "End Sub\r\n"
                                "Private Sub Helper()\r\n"
                                "End Sub\r\n"
                                "Function AfterConversion(Optional x As Integer)\r\n"
                                "End Function\r\n",
                                "plugin");
    EXPECT_EQ(m.name, "Plugin");
    EXPECT_TRUE(m.source.starts_with("Option VBASupport 1\nOption Explicit\nPublic Sub BeforeConversion()\nEnd Sub\n"))
        << m.source;
    EXPECT_EQ(m.source.find("Attribute"), std::string::npos);
    // Helper is Private, so it is left out; a Function without Public or Private counts as public.
    EXPECT_EQ(m.procedures, (std::vector<std::string>{"BeforeConversion", "AfterConversion"}));
    EXPECT_NE(m.source.find(std::string("Function ") + BasicDispatcher), std::string::npos);
    // The dispatcher matches on the procedure name in lower case.
    EXPECT_NE(m.source.find("Case \"beforeconversion\"\n        BeforeConversion\n"), std::string::npos);
    EXPECT_EQ(m.source.find("Case \"helper\""), std::string::npos) << "private procedures are not run from outside";
}

TEST(BasicModuleText, NameFallsBackToTheFileAndWindowsTextBecomesUtf8) {
    auto m = prepareBasicModule("Option VBASupport 1\n' caf\xE9\n", "my plug-in");
    // Blanks and dashes are not allowed in a Basic name, so each becomes an underscore.
    EXPECT_EQ(m.name, "my_plug_in");
    // The single Windows byte for the accented letter becomes its two-byte UTF-8 form.
    EXPECT_TRUE(m.source.starts_with("Option VBASupport 1\n' caf\xC3\xA9\n")) << m.source;
    // A name that would begin with a digit gets the Module_ prefix.
    EXPECT_EQ(prepareBasicModule("", "1st").name, "Module_1st");
    EXPECT_TRUE(isBasicIdentifier("Before_2"));
    EXPECT_FALSE(isBasicIdentifier("2nd"));
    EXPECT_FALSE(isBasicIdentifier("a.b"));
}

}  // namespace
}  // namespace pictavo::office
