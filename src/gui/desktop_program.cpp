#include "gui/desktop_program.h"

#include "common/translate.h"
#include "common/date_locale.h"
#include "common/file_in_use.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "gui/add_files_link.h"
#include "gui/log_memos.h"
#include "gui/main_window.h"
#include "gui/tray_icon.h"
#include "shell/autostart.h"
#include "watch/watcher_ini.h"

#include <QAbstractEventDispatcher>
#include <QMimeDatabase>
#include <QTimer>

#include <utility>

namespace pictavo::gui {

namespace {

std::string mimeTypeName(const std::string& path) {
    static const QMimeDatabase database;
    return database.mimeTypeForFile(QString::fromStdString(path)).comment().toStdString();
}

}  // namespace

DesktopProgram::DesktopProgram(DesktopParts& parts)
    : parts_(parts),
      runParts_{parts.converter, parts.finder, parts.prompt, parts.pump, parts.clock, nullptr, {}, parts.stateFolder,
                {}, parts.folderWatchLock, parts.autostartEntry, parts.executable, parts.converterFactory},
      folderWatchLock_(FileLock::acquire(parts.folderWatchLock, FileLock::Mode::Shared)),
      core_(runParts_, parts.pump),
      manualList_({parts.prompt, mimeTypeName,
                   [locale = systemDateTimeLocale()](TimePoint when) {
                       return jobs::ModifyTimeText(when, locale);
                   }}),
      batch_(core_.env, manualList_, parts.finder),
      settings_(parts.stateFolder + shell::SettingsFileName, core_.env,
                shell::Autostart(parts.autostartEntry, parts.executable),
                {[this](const std::string& code) { switchLanguage(code); }, [this] { watches_->StartWatch(); }}) {
    const std::string watcherIni = parts.stateFolder + std::string(watch::WatcherIniName);
    tray_ = std::make_unique<TrayIcon>(parts.trayView, TrayIcon::Commands{
        [this] { window_->restoreFromTray(); }, [this] { window_->showMinimized(); }, [this] { window_->addWatch(); },
        [this] { window_->close(); }});
    tray_->activate();
    // Started with "/min" the icon carries no hint, and the watches leave its looks alone.
    const bool interactive = parts.start == DesktopStart::Interactive;
    if (interactive) tray_->setHint(common::Tr("Idle, ") + ProgramName + VersionText);
    watches_ = std::make_unique<watch::WatchRuntime>(core_.env, watchList_, parts.finder, parts.mainThread, watcherIni,
                                                     interactive ? tray_.get() : nullptr);
    watches_->LoadWatchList();
    // Files of other users and of network file systems are judged by their rest when need be.
    watches_->fileUse = [this](const std::string& path) { return fileUseProbe_(path); };
    // One process per user runs the watches of a watcher.ini; a second one keeps them stopped.
    watcherLock_ = FileLock::tryAcquire(parts.stateFolder + std::string(watch::WatcherLockName),
                                        FileLock::Mode::Exclusive);
    watches_->startsAllowed = watcherLock_.held();

    MainWindowParts windowParts{core_.env, settings_, manualList_, batch_, watchList_, *watches_,
                                parts.files, parts.folders, parts.opener, parts.resourceFolder};
    window_ = std::make_unique<MainWindow>(windowParts);
    window_->setHideWhenMinimized(tray_->available());
    mirrorOptionItems();
    core_.log.setView(&window_->logMemos());
    installIdleHook();

    formatError_ = engine::BuildFormatTable(core_.formats);
    if (!formatError_.empty()) {
        core_.log.LogError(formatError_);
        batch_.formatTableFailed = true;
    }
    qtTexts_.use(common::CurrentLanguage());
    window_->buildLanguageMenu(parts.resourceFolder + "locale/");
    window_->showFormats();
    settings_.LoadSettings();
    window_->showOptions();
    window_->showStartPage();
    if (!formatError_.empty()) parts.prompt.showMessage(common::Tr("Error"), formatError_, MessageIcon::Error);
    if (!watches_->startsAllowed)
        parts.prompt.showMessage(ProgramName, common::Tr(watch::WatchesTakenText), MessageIcon::Warning);
    if (!parts.desktopSocket.empty())
        addServer_ = std::make_unique<AddFilesServer>(parts.desktopSocket,
                                                      [this](const std::vector<std::string>& paths) { addFiles(paths); });
}

DesktopProgram::~DesktopProgram() {
    shutDown();
    core_.log.setView(nullptr);
}

void DesktopProgram::installIdleHook() {
    // The watch queue is worked off when the event loop has nothing else to do: one file per pass.
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &idleReceiver_, [this] {
        if (idleScheduled_ || shutDown_ || watches_->WatchQueue().empty()) return;
        idleScheduled_ = true;
        QTimer::singleShot(0, &idleReceiver_, [this] {
            idleScheduled_ = false;
            if (shutDown_) return;
            bool done = true;
            watches_->ProcessWatchQueue(done);
        });
    });
}

void DesktopProgram::mirrorOptionItems() {
    // Never shown: they keep the Option menu's check marks, as the tray menu always did.
    tray_->addHiddenMirror("AutoRunAtStartup1", "Auto Run At System Startup", window_->action("AutoRunAtStartup"));
    tray_->addHiddenMirror("AutoStartwhenRun1", "Auto Start Watch When Run", window_->action("AutoStart1"));
    tray_->addHiddenMirror("DeleteSourceFileAfterConversion2", "Delete Source File After Conversion",
                           window_->action("DeleteSourceFileAfterConversion1"));
    tray_->addHiddenSeparator();
    tray_->addHiddenMirror("StartWatch2", "Start Watch", window_->action("StartWatch1"));
    tray_->addHiddenMirror("StopWatch2", "Stop Watch", window_->action("StopWatch1"));
}

void DesktopProgram::switchLanguage(const std::string& code) {
    if (window_) window_->switchLanguage(code);
    qtTexts_.use(common::CurrentLanguage());
    tray_->retranslate();
}

std::string DesktopProgram::show() {
    window_->centreOnScreen();
    if (parts_.start == DesktopStart::Interactive && !core_.options.flags.minimizedTrayIcon) {
        window_->show();
        return {};
    }
    if (tray_->available()) return {};
    window_->showMinimized();  // no tray to bring it back from
    return common::Tr(NoTrayText);
}

void DesktopProgram::addFiles(const std::vector<std::string>& paths) {
    if (shutDown_) return;
    window_->restoreFromTray();
    pendingFiles_.insert(pendingFiles_.end(), paths.begin(), paths.end());
    addPendingFiles();
}

void DesktopProgram::addPendingFiles() {
    // Files that come while their questions are open join the same round.
    if (adding_ || shutDown_ || pendingFiles_.empty()) return;
    if (batch_.running()) {
        QTimer::singleShot(500, &idleReceiver_, [this] { addPendingFiles(); });
        return;
    }
    adding_ = true;
    while (!pendingFiles_.empty()) window_->dropPaths(std::exchange(pendingFiles_, {}));
    adding_ = false;
}

int DesktopProgram::shutDown() {
    if (shutDown_) return exitCode_;
    shutDown_ = true;
    addServer_.reset();
    watches_->Shutdown();
    exitCode_ = shell::finishRun(core_, settings_, parts_.converter);
    watcherLock_.release();
    folderWatchLock_.release();
    return exitCode_;
}

}  // namespace pictavo::gui
