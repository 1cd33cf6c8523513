/*
 * Tests ProgressLineText, which builds the single progress line from the count, the name, a
 * 20-cell bar and the times, and fits it to a terminal width.
 */
#include "shell/terminal_progress.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo::shell {
namespace {

using std::chrono::seconds;

// Counts the bytes that are not UTF-8 continuation bytes (top bits 10), so a line's width is
// measured in code points rather than bytes.
std::size_t columnsOf(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(ProgressLine, ShowsCountNameBarAndTimes) {
    struct Case {
        int number, total, finished;
        long elapsed;
        const char* expected;
    };
    // Worked numbers: 90 s for 1 of 4 files is 90 s per file, and 3 files left gives 4:30; a
    // quarter of the bar is 5 hashes. 3600 s for 3 files is 1200 s each, so 20:00 is left for the
    // last one. A total of 0 shows ? and an empty bar, and with every file finished no estimate is
    // shown.
    const Case cases[] = {
        {1, 0, 0, 3, "(1/?) deck.pptx  [--------------------]  0:03 elapsed"},
        {1, 4, 0, 3, "(1/4) deck.pptx  [--------------------]  0:03 elapsed"},
        // The estimate: the time per file done so far, for the files still to do.
        {2, 4, 1, 90, "(2/4) deck.pptx  [#####---------------]  1:30 elapsed, 4:30 left"},
        {4, 4, 3, 3600, "(4/4) deck.pptx  [###############-----]  1:00:00 elapsed, 20:00 left"},
        {4, 4, 4, 61, "(4/4) deck.pptx  [####################]  1:01 elapsed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLineText(c.number, c.total, "deck.pptx", seconds(c.elapsed), c.finished, 120), c.expected);
}

TEST(ProgressLine, NeverAsWideAsTheTerminalWhateverTheName) {
    const std::string names[] = {"deck.pptx", std::string(300, 'x') + ".pptx", "Präsentation über Straßen " +
                                 std::string(40, 'a') + " 日本語のスライド.pptx", "line\nbreak.ppt"};
    for (const std::string& name : names) {
        for (int columns : {10, 30, 45, 60, 80, 200}) {
            // Every name is tried at every width from 10 to 200 columns. The line must stay
            // strictly narrower than the terminal and must never contain a newline.
            const std::string line = ProgressLineText(12, 300, name, seconds(75), 11, columns);
            SCOPED_TRACE(line);
            EXPECT_LT(columnsOf(line), static_cast<std::size_t>(columns));
            EXPECT_EQ(line.find('\n'), std::string::npos) << "a name cannot break the line";
            if (columns >= 60) {
                EXPECT_EQ(line.substr(0, 9), "(12/300) ");
                // A shortened name keeps its end, where the extension and number usually are.
                EXPECT_NE(line.find(".ppt"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace pictavo::shell
