/*
 * Checks that ConsolePrompt writes each message and question to the stream it is given, as
 * "caption: text", and that askYesNo returns its default answer, which it prints as [Yes] or [No].
 */
#include "common/console_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pictavo {
namespace {

// Rewinds first because the prompt leaves the stream positioned after what it wrote, then reads
// byte by byte until EOF.
std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    return text;
}

TEST(ConsolePrompt, PrintsCaptionThenTextAndTakesTheDefaultAnswer) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsolePrompt prompt(out);
    prompt.showMessage("Error", "Error, \"/x/\" is not exists!", MessageIcon::Error);
    EXPECT_TRUE(prompt.askYesNo("Pictavo", "Stop the watch?", true));
    EXPECT_FALSE(prompt.askYesNo("Pictavo", "Delete the file?", false));
    EXPECT_EQ(contents(out),
              "Error: Error, \"/x/\" is not exists!\n"
              "Pictavo: Stop the watch? [Yes]\n"
              "Pictavo: Delete the file? [No]\n");
    std::fclose(out);
}

}  // namespace
}  // namespace pictavo
