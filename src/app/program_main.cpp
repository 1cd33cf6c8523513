#include "app/program_main.h"

#include "common/translate.h"
#include "app/run_mode.h"
#include "common/version.h"
#include "gui/desktop_main.h"
#include "gui/single_instance.h"
#include "shell/command_line_main.h"
#include "shell/language.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace pictavo::app {

namespace {

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int programMain(int argc, char** argv, const automation::ServerRegistry& registry) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Every mode speaks the user's language from the first message on; set.ini may change it later.
    shell::UseStartLanguage();
    auto has = [&](const char* word) { return std::find(arguments.begin(), arguments.end(), word) != arguments.end(); };
    if (has("--help")) {
        std::fputs(shell::usageText().c_str(), stdout);
        return 0;
    }
    if (has("--version")) {
        std::printf("%s%s\n", ProgramName, VersionText);
        return 0;
    }
    // What the desktop entry runs: the files join the manual list of a window.
    if (!arguments.empty() && arguments.front() == "--add")
        return gui::addFilesMain(argc, argv, registry, {arguments.begin() + 1, arguments.end()}, hasDisplay());
    // Whatever else the arguments ask for: only a desktop start looks for a running one.
    const bool newInstance = takeSwitch(arguments, gui::NewInstanceSwitch);
    switch (decideRunMode(arguments).mode) {
    case RunMode::CommandLine:
        try {
            return shell::commandLineMain(arguments, registry);
        } catch (const std::exception& e) {
            // Only the start-up itself (the state folder, the locks) can fail this way.
            std::fprintf(stderr, "%s\n", common::fillText(common::Tr("Error: %s"), {e.what()}).c_str());
            return 1;
        }
    case RunMode::AutomationStart:
        // Start-up ends before settings and formats; there is nothing to run.
        return 0;
    case RunMode::TrayOnly:
        if (!hasDisplay()) return shell::trayOnlyMain(registry);
        return gui::desktopMain(argc, argv, registry, gui::DesktopStart::TrayOnly, {}, newInstance);
    case RunMode::Interactive:
        if (!hasDisplay()) break;
        return gui::desktopMain(argc, argv, registry, gui::DesktopStart::Interactive, {}, newInstance);
    }
    std::fprintf(stderr, "%s\n",
                 common::fillText(common::Tr("%s: the desktop window needs a display (DISPLAY or WAYLAND_DISPLAY); "
                                             "give a source to convert without one (see --help)."),
                                  {std::string(ProgramName) + VersionText})
                     .c_str());
    return 0;
}

}  // namespace pictavo::app
