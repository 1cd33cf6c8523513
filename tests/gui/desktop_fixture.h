#pragma once

// A desktop program over fakes, started in a temporary state folder.

#include "gui/desktop_program.h"
#include "gui/main_window.h"
#include "gui/qt_event_pump.h"
#include "jobs/discovery_file_finder.h"
#include "support/fake_converter.h"
#include "support/fake_desktop.h"
#include "support/fake_folder_browser.h"
#include "support/fake_tray_view.h"
#include "support/fake_ui_host.h"
#include "support/qt_test_application.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>

namespace pictavo::test {

class DesktopFixture {
public:
    DesktopFixture() : finder(&pump) {
        qtTestApplication();
        home.folder("state");
        home.folder("resources");
    }

    /// Starts over the fake converter and the recording prompt, or over the ones given.
    gui::DesktopProgram& start(jobs::Converter* converter = nullptr, UserPrompt* userPrompt = nullptr) {
        parts = std::make_unique<gui::DesktopParts>(gui::DesktopParts{
            .run = {.converter = converter ? *converter : engine,
                    .finder = finder,
                    .prompt = userPrompt ? *userPrompt : prompt,
                    .pump = pump,
                    .clock = clock,
                    .stateFolder = state(""),
                    .folderWatchLock = home.path() + "folder-watch.lock",
                    .autostartEntry = home.path() + "autostart/pictavo.desktop",
                    .executable = "/usr/bin/pictavo",
                    .converterFactory = offices},
            .mainThread = pump,
            .folders = folders,
            .files = files,
            .opener = opener,
            .trayView = tray,
            .resourceFolder = home.path() + "resources/",
            .start = startMode,
            .desktopSocket = socket});
        program = std::make_unique<gui::DesktopProgram>(*parts);
        return *program;
    }
    gui::MainWindow& window() const { return program->window(); }
    std::string state(const std::string& name) const { return home.path() + "state/" + name; }

    TempDir home;
    FakeConverter engine;
    gui::QtEventPump pump;
    jobs::DiscoveryFileFinder finder;
    FakeUserPrompt prompt;
    FakeFolderBrowser folders;
    FakeFileChooser files;
    FakeDesktopOpener opener;
    FakeTrayView tray;
    SystemClock clock;
    gui::DesktopStart startMode = gui::DesktopStart::Interactive;
    /// The offices of conversions side by side; none: one at a time.
    jobs::ConverterFactory* offices = nullptr;
    /// Where the program takes files from "--add"; empty: it does not listen.
    std::string socket;
    std::unique_ptr<gui::DesktopParts> parts;
    std::unique_ptr<gui::DesktopProgram> program;
};

/// The texts of the message boxes shown so far.
inline std::vector<std::string> shownTexts(const FakeUserPrompt& prompt) {
    std::vector<std::string> texts;
    for (const auto& box : prompt.boxes) texts.push_back(box.text);
    return texts;
}

}  // namespace pictavo::test
