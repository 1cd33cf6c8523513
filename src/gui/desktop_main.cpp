#include "gui/desktop_main.h"

#include "common/locks.h"
#include "common/state_folders.h"
#include "gui/desktop_program.h"
#include "gui/main_window.h"
#include "gui/qt_event_pump.h"
#include "gui/signal_notifier.h"
#include "jobs/background_converter.h"
#include "jobs/driver_converter.h"
#include "jobs/discovery_file_finder.h"
#include "shell/autostart.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>
#include <exception>
#include <filesystem>

namespace pictavo::gui {

namespace {

std::string runningExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? executableFolder() + "pictavo" : path.string();
}

}  // namespace

int desktopMain(int argc, char** argv, const automation::ServerRegistry& registry, DesktopStart start) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("pictavo");
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything else: a signal that comes during start-up is taken once the loop runs.
    SignalNotifier signalNotifier;
    QtEventPump pump;
    QtUserPrompt prompt(&pump);
    QtFolderBrowser folders;
    QtFileChooser files;
    QtDesktopOpener opener;
    SystemClock clock;
    jobs::DiscoveryFileFinder finder(&pump);
    jobs::DriverConverter office(registry, pump, prompt);
    // Office calls run on a worker thread so the window stays alive during a long export.
    jobs::BackgroundConverter converter(office, pump);
    try {
        DesktopParts parts{converter,     finder,           prompt, pump, pump, folders, files, opener, clock,
                           stateFolder(), resourceFolder(), folderWatchLockPath(), shell::Autostart::defaultEntryPath(),
                           runningExecutable()};
        DesktopProgram program(parts);
        MainWindow& window = program.window();
        prompt.setParent(&window);
        folders.setParent(&window);
        files.setParent(&window);

        // Closing the window, a signal or the end of the session all end the run the same way.
        QObject::connect(&window, &MainWindow::closing, &application, [&pump] {
            pump.requestShutdown();
            QApplication::quit();
        });
        QObject::connect(&signalNotifier, &SignalNotifier::received, &window, &QWidget::close);
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
            window.close();
        });

        program.show(start == DesktopStart::TrayOnly);
        QApplication::exec();
        return program.shutDown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    }
}

}  // namespace pictavo::gui
