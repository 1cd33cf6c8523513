#include "gui/desktop_program.h"

#include "common/translate.h"
#include "common/date_locale.h"
#include "common/file_in_use.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "gui/add_files_link.h"
#include "gui/log_memos.h"
#include "gui/main_window.h"
#include "gui/source_deletion.h"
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
      folderWatchLock_(parts.stopRequested
                           ? FileLock::acquire(parts.run.folderWatchLock, FileLock::Mode::Shared, parts.stopRequested)
                           : FileLock::acquire(parts.run.folderWatchLock, FileLock::Mode::Shared)),
      core_(parts.run, parts.run.pump),
      manualList_({.prompt = parts.run.prompt,
                   .typeName = mimeTypeName,
                   .formatModifyTime = [locale = systemDateTimeLocale()](TimePoint when) {
                       return jobs::ModifyTimeText(when, locale);
                   }}),
      batch_(core_.env, manualList_, parts.run.finder),
      settings_(core_.openSettings({.switchLanguage = [this](const std::string& code) { switchLanguage(code); },
                                    .startAllWatches = [this] { watches_->runtime.StartWatch(); }})) {
    // The desktop's own Trash, made where it is missing, as the file manager would.
    core_.env.moveToTrash = MoveToDesktopTrash;
    tray_ = std::make_unique<TrayIcon>(parts.trayView, TrayIcon::Commands{
        [this] { window_->restoreFromTray(); }, [this] { window_->showMinimized(); }, [this] { window_->addWatch(); },
        [this] { window_->close(); }});
    tray_->activate();
    // Started with "/min" the icon carries no hint, and the watches leave its looks alone.
    const bool interactive = parts.start == DesktopStart::Interactive;
    if (interactive) tray_->setHint(common::Tr("Idle, ") + ProgramName + VersionText);
    watches_ = std::make_unique<shell::RunWatches>(parts.run, core_.env, parts.mainThread,
                                                   interactive ? tray_.get() : nullptr);

    window_ = std::make_unique<MainWindow>(MainWindowParts{.env = core_.env,
                                                           .settings = settings_,
                                                           .manualList = manualList_,
                                                           .batch = batch_,
                                                           .watches = watches_->runtime,
                                                           .files = parts.files,
                                                           .folders = parts.folders,
                                                           .opener = parts.opener,
                                                           .resourceFolder = parts.resourceFolder});
    window_->setHideWhenMinimized(tray_->available());
    mirrorOptionItems();
    core_.log.setView(&window_->logMemos());
    installIdleHook();

    formatError_ = core_.buildFormatTable();
    batch_.formatTableFailed = !formatError_.empty();
    qtTexts_.use(common::CurrentLanguage());
    window_->buildLanguageMenu(parts.resourceFolder + "locale/");
    window_->showFormats();
    settings_.LoadSettings();
    window_->showOptions();
    window_->showStartPage();
    if (!formatError_.empty()) parts.run.prompt.showMessage(common::Tr("Error"), formatError_, MessageIcon::Error);
    if (!watches_->ownsTheWatches())
        parts.run.prompt.showMessage(ProgramName, common::Tr(watch::WatchesTakenText), MessageIcon::Warning);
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
        if (idleScheduled_ || shutDown_ || watches_->runtime.WatchQueue().empty()) return;
        idleScheduled_ = true;
        QTimer::singleShot(0, &idleReceiver_, [this] {
            idleScheduled_ = false;
            if (shutDown_) return;
            bool done = true;
            watches_->runtime.ProcessWatchQueue(done);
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
    watches_->runtime.Shutdown();
    exitCode_ = shell::finishRun(core_, settings_, parts_.run.converter);
    watches_->releaseLock();
    folderWatchLock_.release();
    return exitCode_;
}

}  // namespace pictavo::gui
