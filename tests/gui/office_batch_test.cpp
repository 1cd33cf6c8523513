// The manual batch of the window with the real office behind the worker thread.

#include "desktop_fixture.h"

#include "../office/office_test_support.h"
#include "engine/conversion_request.h"
#include "jobs/background_converter.h"
#include "jobs/driver_converter.h"
#include "support/fixtures.h"

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;

TEST(DesktopWithOffice, TwoDecksConvertThroughTheListWhileTheWindowKeepsProcessingEvents) {
    PICTAVO_REQUIRE_FIXTURES();
    test::DesktopFixture f;
    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId,
                 std::make_shared<office::ImpressServer>(test::privateOfficeSettings(f.home.path())));
    jobs::DriverConverter office(registry, f.pump, f.prompt);
    jobs::BackgroundConverter converter(office, f.pump);
    f.start(&converter);

    std::vector<std::string> decks;
    for (const char* name : {"pptx-sld-blank.pptx", "poi-single-coloured-page.ppt"}) {
        std::string copy = f.home.path() + "talks/" + name;
        std::filesystem::create_directories(f.home.path() + "talks");
        std::filesystem::copy_file(test::fixturesDir() + name, copy);
        decks.push_back(copy);
        ASSERT_TRUE(f.program->manualList().AddManualRow(true, copy, {}, {}));
    }
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(20);
    f.window().convert();
    clock.stop();

    EXPECT_THAT(test::shownTexts(f.prompt), ElementsAre("OK, Convert Complete!"));
    EXPECT_TRUE(std::filesystem::exists(f.home.path() + "talks/pptx-sld-blank/Slide1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(f.home.path() + "talks/poi-single-coloured-page/Slide1.jpg"));
    // The interface thread went on handling its timers while the office exported.
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(f.program->shutDown(), 0);
}

}  // namespace
}  // namespace pictavo::gui
