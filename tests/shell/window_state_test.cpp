/*
 * Tests that WriteWindowState stores the window's place, size, splitters and column widths as
 * plain numbers. They go into the settings section of an IniFile, after the keys already there,
 * and ReadWindowState gives them back. SplitNumbers turns a stored list into integers.
 */
#include "shell/window_state.h"

#include "shell/settings.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::shell {
namespace {

using ::testing::HasSubstr;

TEST(WindowState, StoredBesideTheOptionsAsPlainNumbersAndReadBack) {
    test::TempDir dir;
    IniFile ini(dir.path() + "set.ini");
    ini.write(SettingsSection, "Jpeg Width", "640");
    // A file with no window keys reads as the default state, and the default state has no place.
    EXPECT_EQ(ReadWindowState(ini), WindowState{});
    EXPECT_FALSE(ReadWindowState(ini).hasPlace());

    const WindowState state{.left = -20, .top = 35, .width = 927, .height = 629, .maximized = true,
                            .manualSplitter = {300, 200}, .watchSplitter = {250, 250},
                            .manualColumns = {300, 180, 180, 80, 80, 80}, .watchColumns = {190, 250}};
    WriteWindowState(ini, state);
    EXPECT_EQ(ReadWindowState(ini), state);
    const std::string text = test::readFile(ini.path());
    // The keys follow the existing one in the same section. Maximized is written as 1, and each
    // list is comma-joined.
    EXPECT_THAT(text, HasSubstr("[Veltrana\\Pictavo]\r\nJpeg Width=640\r\nWindow Left=-20\r\nWindow Top=35\r\n"
                                "Window Width=927\r\nWindow Height=629\r\nWindow Maximized=1\r\n"
                                "Manual Splitter=300,200\r\nWatch Splitter=250,250\r\n"
                                "Manual Columns=300,180,180,80,80,80\r\nWatch Columns=190,250\r\n"));

    // A list edited by hand into something else is none at all, not a part of one.
    for (const char* bad : {"300,,200", "300;200", "300,x", ",", "300,"}) EXPECT_TRUE(SplitNumbers(bad).empty()) << bad;
    // A single number without a comma, even a negative one, is a list of one.
    EXPECT_EQ(SplitNumbers("-4"), std::vector<int>{-4});
}

}  // namespace
}  // namespace pictavo::shell
