// The manual batch of the window with the real office behind the worker thread.

#include "desktop_fixture.h"

#include "../office/office_test_support.h"
#include "engine/conversion_request.h"
#include "jobs/background_converter.h"
#include "jobs/driver_converter.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeView>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets every event, paints included, go on to the widget.
        return false;
    }
};

// Counts `.jpg` files directly in `folder`, without descending into sub-folders.
// `directory_iterator` throws if the folder does not exist.
int picturesIn(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".jpg") ++count;
    return count;
}

/// The desktop program over the real office, its calls on the worker thread.
struct OfficeDesktop {
    OfficeDesktop() {
        // Registers the office server under the presentation id, with its settings kept under the
        // test's home folder.
        registry.add(engine::PresentationProgId,
                     std::make_shared<office::ImpressServer>(test::privateOfficeSettings(f.home.path())));
        // The window's conversions go through `converter`, which runs them on the worker thread.
        f.start(&converter);
    }

    // Members are built in declaration order: `office` uses `registry`, `f.pump` and `f.prompt`,
    // and `converter` uses `office`, so this order must be kept.
    test::DesktopFixture f;
    automation::ServerRegistry registry;
    jobs::DriverConverter office{registry, f.pump, f.prompt};
    jobs::BackgroundConverter converter{office, f.pump};
};

TEST(DesktopWithOffice, TwoDecksConvertThroughTheListWhileTheWindowKeepsProcessingEvents) {
    PICTAVO_REQUIRE_FIXTURES();
    OfficeDesktop desktop;
    test::DesktopFixture& f = desktop.f;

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
    // The timer fires every 20 ms only while the interface thread's event loop runs. More than
    // five ticks during `convert()` shows events kept being processed.
    clock.start(20);
    f.window().convert();
    clock.stop();

    EXPECT_THAT(test::shownTexts(f.prompt), ElementsAre("OK, Convert Complete!\n\nPictures of the last presentation:\n" +
                                                        f.home.path() + "talks/poi-single-coloured-page"));
    EXPECT_TRUE(std::filesystem::exists(f.home.path() + "talks/pptx-sld-blank/Slide1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(f.home.path() + "talks/poi-single-coloured-page/Slide1.jpg"));
    // The interface thread went on handling its timers while the office exported.
    EXPECT_GT(ticks, 5);
    // A zero result from `shutDown()` is the expected outcome once the batch has ended.
    EXPECT_EQ(f.program->shutDown(), 0);
}

TEST(DesktopWithOffice, TheWindowRepaintsAndTakesTheStopRequestWhileALongDeckExports) {
    PICTAVO_REQUIRE_FIXTURES();
    OfficeDesktop desktop;
    test::DesktopFixture& f = desktop.f;

    // The folder row's search finds the 48-slide deck first, then a small one.
    std::string talks = f.home.folder("talks");
    std::filesystem::copy_file(test::fixturesDir() + "poi-2411-performance-up.pptx", talks + "a-long.pptx");
    std::filesystem::copy_file(test::fixturesDir() + "pptx-sld-blank.pptx", talks + "b-short.pptx");
    ASSERT_TRUE(f.program->manualList().AddManualRow(true, talks, {false, {"*.pptx"}, ""}, {}));
    f.window().show();

    PaintCounter counter;
    f.window().installEventFilter(&counter);
    // Each value stays -1 until its moment is seen, so the assertions below can tell which stage
    // was never reached.
    int paintsWhenExportBegan = -1, paintsWhenStopPressed = -1, picturesWhenStopPressed = -1;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        // Requests a repaint on every tick, so the paint count grows only while paint events are
        // actually delivered.
        f.window().update();
        // The existence of the `a-long` folder marks when the long deck's export has begun.
        if (paintsWhenExportBegan < 0 && std::filesystem::exists(talks + "a-long"))
            paintsWhenExportBegan = counter.paints;
        // A press well into the export: the window must still see it and turn it into a stop request.
        if (paintsWhenExportBegan >= 0 && paintsWhenStopPressed < 0 && counter.paints > paintsWhenExportBegan + 5) {
            paintsWhenStopPressed = counter.paints;
            // The picture count at the press shows whether the window was still repainting before
            // any slide was written.
            picturesWhenStopPressed = picturesIn(talks + "a-long");
            QWidget* list = f.window().manualView()->viewport();
            QPoint centre = list->rect().center();
            QApplication::postEvent(list, new QMouseEvent(QEvent::MouseButtonPress, QPointF(centre), QPointF(centre),
                                                          list->mapToGlobal(centre), Qt::LeftButton,
                                                          Qt::LeftButton, Qt::NoModifier));
        }
    });
    clock.start(20);
    f.window().convert();
    clock.stop();

    ASSERT_GE(paintsWhenExportBegan, 0) << "the window did not repaint while the deck exported";
    ASSERT_GE(paintsWhenStopPressed, 0) << "the window stopped repainting during the export";
    EXPECT_EQ(picturesWhenStopPressed, 0) << "the window repainted only after the export";
    // The deck under way finished whole; the question came before the next file, whose search then ended.
    EXPECT_EQ(picturesIn(talks + "a-long"), 48);
    EXPECT_THAT(test::shownTexts(f.prompt),
                ElementsAre("Do you want to stop this conversion?",
                            "OK, Convert Complete!\n\nPictures of the last presentation:\n" + talks + "a-long"));
    // The short deck was never converted, so its picture folder was never created.
    EXPECT_FALSE(std::filesystem::exists(talks + "b-short"));
    EXPECT_EQ(f.program->shutDown(), 0);
}

}  // namespace
}  // namespace pictavo::gui
