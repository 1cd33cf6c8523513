// Help for the window: each page's Help button opens its own section of help.htm, and every
// picture the page shows is where the program reads the page.
#include "desktop_fixture.h"

#include "common/paths.h"
#include "gui/help_commands.h"
#include "support/child_process.h"

#include <QAction>
#include <QTabWidget>
#include <QToolBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace pictavo::gui {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

/// The help page the build put beside the program.
std::string builtHelpFolder() { return paths::folderOf(test::runtimeBinary("pictavo")); }

// Returns capture group 1 of each match of the pattern, in text order and keeping duplicates; the
// list is empty when nothing matches.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

class WindowHelpTest : public ::testing::Test, public test::DesktopFixture {};

TEST_F(WindowHelpTest, EachPagesHelpButtonOpensASectionTheHelpPageHas) {
    start();
    const std::string page = test::readFile(builtHelpFolder() + "help.htm");
    // Holds every id attribute of the built help page, against which each anchor the program opens
    // is checked.
    const std::vector<std::string> ids = matches(page, R"(id="([^"]+)\")");
    std::vector<std::string> anchors;
    for (const char* bar : {"ToolBarManual", "ToolBarWatch"}) {
        SCOPED_TRACE(bar);
        // Each page's toolbar has its own ToolButtonContents1 action, and triggering it must open
        // exactly one address holding help.htm# followed by an anchor.
        QAction* button = window().findChild<QToolBar*>(bar)->findChild<QAction*>("ToolButtonContents1");
        ASSERT_NE(button, nullptr);
        opener.opened.clear();
        button->trigger();
        ASSERT_THAT(opener.opened, SizeIs(1));
        const std::string address = opener.opened[0];
        ASSERT_NE(address.find("help.htm#"), std::string::npos) << address;
        anchors.push_back(address.substr(address.find('#') + 1));
        EXPECT_NE(std::find(ids.begin(), ids.end(), anchors.back()), ids.end()) << anchors.back();
    }
    // The two pages must open different sections.
    EXPECT_NE(anchors[0], anchors[1]);
    // Help > Contents (F1) and the command line's "/?" keep the whole page and its FAQ.
    opener.opened.clear();
    // Contents1 opens the page in the test home's resources folder, without an anchor.
    window().action("Contents1")->trigger();
    EXPECT_THAT(opener.opened, ::testing::ElementsAre(home.path() + "resources/help.htm"));
    EXPECT_NE(std::find(ids.begin(), ids.end(), "Faq"), ids.end());
    // Every in-page link href="#x" must have a matching id, so no link on the page leads nowhere.
    for (const std::string& link : matches(page, R"(href="#([^"]+)\")"))
        EXPECT_NE(std::find(ids.begin(), ids.end(), link), ids.end()) << link;
}

// Every img src on the help page must name a regular file in the same folder, and each file must
// be smaller than 64 KiB, i.e. 65536 bytes.
TEST(HelpPage, EveryPictureItShowsLiesBesideItSmall) {
    const std::string folder = builtHelpFolder();
    const std::vector<std::string> pictures = matches(test::readFile(folder + "help.htm"), R"(<img src="([^"]+)\")");
    EXPECT_THAT(pictures, ::testing::Not(IsEmpty()));
    for (const std::string& picture : pictures) {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(std::filesystem::is_regular_file(folder + picture));
        EXPECT_LT(std::filesystem::file_size(folder + picture), 64u * 1024u);
    }
}

}  // namespace
}  // namespace pictavo::gui
