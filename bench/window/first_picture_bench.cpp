// The window's first "Convert" with the real office: seconds from the command to the first picture,
// with the office started by the first row just before (cold) or already up (warm).
// Usage: window_first_picture_bench cold|warm DECK; prints one JSON line.

#include "../../tests/gui/desktop_fixture.h"

#include "engine/conversion_request.h"
#include "jobs/background_converter.h"
#include "jobs/driver_converter.h"
#include "office/impress_server.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace pictavo;
using Steady = std::chrono::steady_clock;

// Exits with 2 on bad usage, and with 1 when the warm office never became ready or no picture
// appeared. Otherwise it prints the JSON line and then shuts the program down.
int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "cold" && std::string(argv[1]) != "warm")) {
        std::fprintf(stderr, "usage: %s cold|warm DECK\n", argv[0]);
        return 2;
    }
    const bool warm = std::string(argv[1]) == "warm";
    const std::filesystem::path deck = argv[2];

    test::DesktopFixture f;
    automation::ServerRegistry registry;
    office::registerImpressServer(registry);
    // The window gets one DriverConverter wrapped in a BackgroundConverter on the fixture's pump,
    // plus a factory for further offices. All of them share the registry that has the Impress
    // server in it.
    jobs::DriverConverter office(registry, f.pump, f.prompt);
    jobs::BackgroundConverter converter(office, f.pump);
    jobs::DriverConverterFactory offices(registry, f.prompt);
    f.offices = &offices;
    f.start(&converter);
    f.window().show();

    // The deck is copied into the fixture home's talks folder. Its first picture is expected in a
    // folder named after the stem: for DECK "x/intro.pptx", the copy is talks/intro.pptx and the
    // picture is talks/intro/Slide1.jpg.
    const std::string copy = f.home.path() + "talks/" + deck.filename().string();
    std::filesystem::create_directories(f.home.path() + "talks");
    std::filesystem::copy_file(deck, copy);
    const std::string first = f.home.path() + "talks/" + deck.stem().string() + "/Slide1.jpg";

    // The first row starts the office in the background.
    const auto added = Steady::now();
    f.program->manualList().AddManualRow(true, copy, {}, {});
    const auto& status = f.program->core().env.status;
    // In the warm run, waits with the limit 120000 until the manual panel's status text is empty,
    // which is taken as the office being up. The cold run does not wait, so its reported wait is
    // 0.
    if (warm && !test::processEventsUntil([&] { return status.manualPanel.empty(); }, 120000)) {
        std::fprintf(stderr, "the office did not start\n");
        return 1;
    }
    const double startSeconds = std::chrono::duration<double>(Steady::now() - added).count();

    Steady::time_point convertAt{}, firstAt{};
    QTimer poll;
    // The timer stores the first moment the picture file exists. It fires only while events are
    // processed during convert().
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (firstAt == Steady::time_point{} && std::filesystem::exists(first)) firstAt = Steady::now();
    });
    // A 2 ms poll bounds how late the first picture can be noticed.
    poll.start(2);
    convertAt = Steady::now();
    f.window().convert();
    const auto ended = Steady::now();
    // If only the check after convert() sees the picture, its time is the batch end, so
    // first_picture_s equals batch_s.
    if (firstAt == Steady::time_point{} && std::filesystem::exists(first)) firstAt = ended;
    if (firstAt == Steady::time_point{}) {
        // The last prompt box's text, if any, explains why no picture came.
        std::fprintf(stderr, "no picture: %s\n", f.prompt.boxes.empty() ? "" : f.prompt.boxes.back().text.c_str());
        return 1;
    }
    // Both durations are counted from convertAt, the moment just before convert().
    std::printf("{\"mode\": \"%s\", \"first_picture_s\": %.3f, \"batch_s\": %.3f, \"waited_before_convert_s\": %.3f}\n",
                argv[1], std::chrono::duration<double>(firstAt - convertAt).count(),
                std::chrono::duration<double>(ended - convertAt).count(), warm ? startSeconds : 0.0);
    f.program->shutDown();
    return 0;
}
