#include "gui/desktop_main.h"

#include "common/translate.h"
#include "common/locks.h"
#include "common/state_folders.h"
#include "gui/desktop_program.h"
#include "gui/main_window.h"
#include "gui/add_files_link.h"
#include "gui/qt_event_pump.h"
#include "gui/tray_view.h"
#include "gui/signal_notifier.h"
#include "gui/single_instance.h"
#include "jobs/background_converter.h"
#include "jobs/driver_converter.h"
#include "jobs/discovery_file_finder.h"
#include "common/paths.h"
#include "common/translate.h"
#include "common/version.h"
#include "shell/autostart.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QGuiApplication>
#include <QSessionManager>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

namespace pictavo::gui {

int desktopMain(int argc, char** argv, const automation::ServerRegistry& registry, DesktopStart start,
                const std::vector<std::string>& files, bool newInstance) {
    QApplication application(argc, argv);
    // One window per desktop: a second start brings the first one forward instead.
    if (!newInstance && files.empty()) {
        try {
            if (handOverToRunningProgram(desktopSocketPath(), start)) return 0;
        } catch (const std::exception&) {
            // No lock folder: no program can be listening either.
        }
    }
    QApplication::setApplicationName("pictavo");
    QApplication::setDesktopFileName("pictavo");
    QApplication::setWindowIcon(programIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything else: a signal that comes during start-up is taken once the loop runs.
    SignalNotifier signalNotifier;
    QtEventPump pump;
    QtUserPrompt prompt(&pump);
    QtFolderBrowser folders;
    QtFileChooser chooser;
    QtDesktopOpener opener;
    SystemClock clock;
    jobs::DiscoveryFileFinder finder(&pump);
    jobs::DriverConverter office(registry, pump, prompt);
    // Office calls run on a worker thread so the window stays alive during a long export.
    jobs::BackgroundConverter converter(office, pump);
    // Documents converted side by side run in offices of their own on threads of the pool.
    jobs::DriverConverterFactory offices(registry, prompt);
    std::unique_ptr<TrayView> tray = makeSystemTrayView();
    try {
        DesktopParts parts{.run = {.converter = converter,
                                   .finder = finder,
                                   .prompt = prompt,
                                   .pump = pump,
                                   .clock = clock,
                                   .stateFolder = stateFolder(),
                                   .folderWatchLock = folderWatchLockPath(),
                                   .autostartEntry = shell::Autostart::defaultEntryPath(),
                                   .executable = runningExecutable(),
                                   .converterFactory = &offices},
                           .mainThread = pump,
                           .folders = folders,
                           .files = chooser,
                           .opener = opener,
                           .trayView = *tray,
                           .resourceFolder = resourceFolder(),
                           .start = start,
                           .desktopSocket = desktopSocketPath(),
                           .stopRequested = [&signalNotifier] { return signalNotifier.pending(); }};
        DesktopProgram program(parts);
        MainWindow& window = program.window();
        prompt.setParent(&window);
        folders.setParent(&window);
        chooser.setParent(&window);

        // Closing the window, a signal or the end of the session all end the run the same way.
        QObject::connect(&window, &MainWindow::closing, &application, [&pump] {
            pump.requestShutdown();
            QApplication::quit();
        });
        QObject::connect(&signalNotifier, &SignalNotifier::received, &window, &QWidget::close);
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
            window.close();
        });

        const std::string note = program.show();
        if (!note.empty()) std::fprintf(stderr, "%s: %s\n", ProgramName, note.c_str());
        if (!files.empty()) QTimer::singleShot(0, &window, [&program, &files] { program.addFiles(files); });
        QApplication::exec();
        return program.shutDown();
    } catch (const std::system_error& e) {
        // Asked to end while still waiting for its turn: nothing was started, nothing to save.
        if (e.code().value() == EINTR && signalNotifier.pending()) return 0;
        std::fprintf(stderr, "%s\n", common::fillText(common::Tr("Error: %s"), {e.what()}).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", common::fillText(common::Tr("Error: %s"), {e.what()}).c_str());
        return 1;
    }
}

int addFilesMain(int argc, char** argv, const automation::ServerRegistry& registry,
                 const std::vector<std::string>& files, bool haveDisplay) {
    std::vector<std::string> absolute;
    for (const auto& file : files) absolute.push_back(paths::absoluteFromCurrent(file));
    {
        QCoreApplication application(argc, argv);
        try {
            if (sendFilesToRunningProgram(desktopSocketPath(), absolute)) return 0;
        } catch (const std::exception&) {
            // No lock folder: no program can be listening either.
        }
    }
    if (!haveDisplay) {
        std::fprintf(stderr, "%s: %s\n", ProgramName,
                     common::Tr("--add needs a display (DISPLAY or WAYLAND_DISPLAY) or a running desktop program").c_str());
        return 1;
    }
    return desktopMain(argc, argv, registry, DesktopStart::Interactive, absolute);
}

}  // namespace pictavo::gui
