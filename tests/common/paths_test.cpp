/*
 * Tests the string helpers for paths: splitting off the name, the folder with its trailing slash,
 * and the extension; changing an extension; adding or removing a trailing separator; and making a
 * relative path absolute from the current directory. A dot in a folder name never counts as an
 * extension.
 */
#include "common/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace pictavo::paths {
namespace {

TEST(Paths, SplitsNameFolderAndExtension) {
    EXPECT_EQ(fileName("/data/talks/deck.v2.pptx"), "deck.v2.pptx");
    EXPECT_EQ(folderOf("/data/talks/deck.pptx"), "/data/talks/");
    EXPECT_EQ(extensionOf("/data/talks/deck.v2.pptx"), ".pptx");
    EXPECT_EQ(extensionOf("/data/v1.0/deck"), "");
    EXPECT_EQ(fileName("deck.ppt"), "deck.ppt");
    EXPECT_EQ(folderOf("deck.ppt"), "");
}

TEST(Paths, ChangesOnlyTheFileNamesExtension) {
    EXPECT_EQ(changeExtension("/a/deck.pptx", ".jpg"), "/a/deck.jpg");
    EXPECT_EQ(changeExtension("/a.b/deck", ".jpg"), "/a.b/deck.jpg");
    EXPECT_EQ(changeExtension("/a/deck.pptx", ""), "/a/deck");
}

TEST(Paths, TrailingSeparatorRules) {
    EXPECT_EQ(withTrailingSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(withTrailingSeparator("/a/b/"), "/a/b/");
    // An empty path stays empty instead of becoming the root.
    EXPECT_EQ(withTrailingSeparator(""), "");
    EXPECT_EQ(withoutTrailingSeparator("/a/b/"), "/a/b");
    // The root keeps its only slash.
    EXPECT_EQ(withoutTrailingSeparator("/"), "/");
}

TEST(Paths, RelativePathsJoinTheCurrentDirectory) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_TRUE(isAbsolute("/x"));
    EXPECT_FALSE(isAbsolute("x/y"));
    EXPECT_EQ(absoluteFromCurrent("x/y"), withTrailingSeparator(cwd) + "x/y");
    EXPECT_EQ(absoluteFromCurrent("/x/y"), "/x/y");
}

}  // namespace
}  // namespace pictavo::paths
