// One desktop program per user: a second start asks the first over the user's socket to bring its
// window forward (or, started with "/min", leaves it behind its tray icon) and ends.

#include "desktop_fixture.h"

#include "gui/single_instance.h"

#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

namespace pictavo::gui {
namespace {

class SingleInstanceTest : public ::testing::Test, public test::DesktopFixture {
protected:
    SingleInstanceTest() { socket = home.path() + "desktop.socket"; }

    /// A second start, from another thread as a second process would, while this loop runs.
    bool secondStart(DesktopStart how) {
        auto handed = std::async(std::launch::async, [this, how] { return handOverToRunningProgram(socket, how); });
        test::processEventsUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                 20000);
        return handed.get();
    }
};

TEST_F(SingleInstanceTest, ASecondStartBringsTheFirstWindowForwardAndEnds) {
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> before;
    };
    const Case cases[] = {
        {"behind the tray", [](MainWindow&) {}},
        {"minimised", [](MainWindow& window) {
             window.show();
             window.showMinimized();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startMode = DesktopStart::TrayOnly;
        start();
        program->show();
        c.before(window());
        test::processEventsUntil([&] { return !window().isVisible(); }, 300);
        ASSERT_FALSE(window().isVisible());

        EXPECT_TRUE(secondStart(DesktopStart::Interactive));
        ASSERT_TRUE(test::processEventsUntil([&] { return window().isVisible(); }));
        EXPECT_FALSE(window().isMinimized());
        // Nothing was added and nothing asked.
        EXPECT_EQ(window().manualView()->model()->rowCount(), 0);
        EXPECT_TRUE(prompt.boxes.empty());
        program.reset();
    }
}

TEST_F(SingleInstanceTest, ASecondMinStartLeavesTheFirstBehindItsTray) {
    startMode = DesktopStart::TrayOnly;
    start();
    program->show();
    EXPECT_TRUE(secondStart(DesktopStart::TrayOnly));
    test::processEventsUntil([&] { return window().isVisible(); }, 300);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(SingleInstanceTest, WithNobodyListeningTheStartIsTheFirst) {
    EXPECT_FALSE(secondStart(DesktopStart::Interactive));
    EXPECT_FALSE(secondStart(DesktopStart::TrayOnly));
}

}  // namespace
}  // namespace pictavo::gui
