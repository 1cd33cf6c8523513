#pragma once

#include "common/locks.h"
#include "common/main_thread.h"
#include "common/translate.h"
#include "gui/dialog_hosts.h"
#include "gui/qt_base_translation.h"
#include "jobs/batch_runner.h"
#include "jobs/manual_list.h"
#include "shell/run_core.h"
#include "shell/run_parts.h"
#include "shell/run_watches.h"
#include "shell/settings.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace pictavo::gui {

class AddFilesServer;
class MainWindow;
class ManualListKeeper;
class OfficeWarmUp;
class TrayIcon;
class TrayView;
class WindowMemory;
class WatcherIniFollower;

/// How the window starts: shown (no argument), or behind the tray icon ("/min" alone).
enum class DesktopStart { Interactive, TrayOnly };

/// Said once on standard error when the window should start behind a tray icon that the desktop
/// does not have.
inline constexpr const char* NoTrayText = N_(
    "there is no system tray on this desktop, so the window starts minimised instead of as a tray icon");

/// What the desktop program is made of: what every run has, and the window's own; the executable
/// supplies the real parts, tests their fakes.
struct DesktopParts {
    shell::RunParts run;
    MainThreadHandoff& mainThread;
    FolderBrowser& folders;
    FileChooser& files;
    DesktopOpener& opener;
    TrayView& trayView;
    /// The resource folder (help.htm, License.txt, locale) with its "/".
    std::string resourceFolder{};
    DesktopStart start = DesktopStart::Interactive;
    /// Where "pictavo --add" hands over files; empty: nowhere.
    std::string desktopSocket{};
    /// Says whether the program was asked to end before its loop runs: a wait for the per-user
    /// lock then gives up (FileLock's std::system_error with EINTR). Empty: the wait never does.
    std::function<bool()> stopRequested{};
};

/// Calls shown each time the widget it filters is shown.
class ShowEventHook : public QObject {
public:
    explicit ShowEventHook(std::function<void()> shown) : shown_(std::move(shown)) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> shown_;
};

/// The interactive run: its start-up builds the main window over the models in the order the
/// program starts in; shutDown() ends it in the fixed order and gives the exit code.
class DesktopProgram {
public:
    explicit DesktopProgram(DesktopParts& parts);
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    /// Shows the window centred, unless "Minimized TrayIcon" is on or the run starts behind the
    /// tray ("/min"); where there is no tray, such a window starts minimised instead, and the
    /// returned note says why (empty otherwise).
    std::string show();
    /// Adds paths to the manual list as a drop would (each question asked once), with the window
    /// brought up; while a batch runs they wait for its end.
    void addFiles(const std::vector<std::string>& paths);
    /// Language stored, watch list saved, watches stopped, queue discarded, host released, logs
    /// saved, settings flushed. Returns the error count, at most MaxExitCode. Runs once.
    int shutDown();

    MainWindow& window() { return *window_; }
    shell::RunCore& core() { return core_; }
    shell::Settings& settings() { return settings_; }
    jobs::ManualList& manualList() { return manualList_; }
    jobs::BatchRunner& batch() { return batch_; }
    watch::WatchList& watchList() { return watches_->list; }
    watch::WatchRuntime& watches() { return watches_->runtime; }
    TrayIcon& tray() { return *tray_; }
    /// The error of building the format table; empty when it was built.
    const std::string& formatError() const { return formatError_; }

private:
    void installIdleHook();
    /// A running watch will convert: its office starts now.
    void warmUpForWatches();
    /// The tray's part in the window: hiding once the icon is shown, failures until seen.
    void watchTray();
    void mirrorOptionItems();
    void addPendingFiles();
    /// Settings' language hook: the window and the tray menu in the new language.
    void switchLanguage(const std::string& code);

    DesktopParts& parts_;
    FileLock folderWatchLock_;
    shell::RunCore core_;
    jobs::ManualList manualList_;
    jobs::BatchRunner batch_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<shell::RunWatches> watches_;
    std::unique_ptr<WatcherIniFollower> iniFollower_;
    shell::Settings settings_;
    QtBaseTranslation qtTexts_;
    std::unique_ptr<MainWindow> window_;
    /// Both belong to the window.
    WindowMemory* windowMemory_ = nullptr;
    ManualListKeeper* manualKeeper_ = nullptr;
    QObject idleReceiver_;
    bool idleScheduled_ = false;
    std::string formatError_;
    std::unique_ptr<AddFilesServer> addServer_;
    std::unique_ptr<OfficeWarmUp> warmUp_;
    std::unique_ptr<ShowEventHook> windowShown_;
    /// The start asked for the window behind the tray icon.
    bool behindTray_ = false;
    std::vector<std::string> pendingFiles_;
    bool adding_ = false;
    bool shutDown_ = false;
    int exitCode_ = 0;
};

}  // namespace pictavo::gui
