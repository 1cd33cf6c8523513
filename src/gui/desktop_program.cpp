/*
 * Assembles and runs the desktop program: a shared folder-watch lock, the core, manual list,
 * batch, settings, tray icon, watches, main window, list keeper, office warm-up and add-files
 * server, built in that order in the constructor body and initialisers. show decides between the
 * window and the tray. Files from the socket or the command line pass through addFiles and wait
 * while a batch runs. shutDown saves state, stops the parts in a fixed order, computes the exit
 * code and releases the locks. It runs once, and the destructor calls it too.
 */
#include "gui/desktop_program.h"

#include "common/translate.h"
#include "common/date_locale.h"
#include "common/file_in_use.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "gui/add_files_link.h"
#include "gui/log_memos.h"
#include "gui/main_window.h"
#include "gui/manual_list_keeper.h"
#include "gui/office_warm_up.h"
#include "gui/source_deletion.h"
#include "gui/tray_icon.h"
#include "gui/window_memory.h"
#include "jobs/manual_list_file.h"
#include "gui/watcher_ini_follower.h"
#include "shell/autostart.h"
#include "watch/watcher_ini.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QEvent>
#include <QMimeDatabase>
#include <QTimer>
#include <QTreeView>

#include <utility>

namespace pictavo::gui {

namespace {

// The static database is built on the first call; the lookup runs with the default locale set to
// the program's current language.
std::string mimeTypeName(const std::string& path) {
    static const QMimeDatabase database;
    // The comment comes in the default locale's language: for a moment, the window's.
    const QLocale before;
    QLocale::setDefault(QLocale(QString::fromStdString(common::CurrentLanguage())));
    std::string name = database.mimeTypeForFile(QString::fromStdString(path)).comment().toStdString();
    // The previous default locale is restored so that other code keeps seeing it.
    QLocale::setDefault(before);
    return name;
}

/// The code of the checked "Change GUI Language" item; empty when none is checked.
std::string checkedLanguage(QMenu& menu) {
    // An item named "Language_de" yields "de"; the first checked item with the prefix wins.
    const QString prefix = QStringLiteral("Language_");
    for (QAction* item : menu.actions())
        if (item->isChecked() && item->objectName().startsWith(prefix))
            return item->objectName().mid(prefix.size()).toStdString();
    return {};
}

}  // namespace

bool ShowEventHook::eventFilter(QObject* watched, QEvent* event) {
    // Calls shown_ on each Show event and passes the event on unfiltered.
    if (event->type() == QEvent::Show) shown_();
    return QObject::eventFilter(watched, event);
}

// When stopRequested is set, waiting for the shared folder-watch lock can be cut short by it;
// otherwise the plain acquire is used.
DesktopProgram::DesktopProgram(DesktopParts& parts)
    : parts_(parts),
      folderWatchLock_(parts.stopRequested
                           ? FileLock::acquire(parts.run.folderWatchLock, FileLock::Mode::Shared, parts.stopRequested)
                           : FileLock::acquire(parts.run.folderWatchLock, FileLock::Mode::Shared)),
      core_(parts.run, parts.run.pump),
      manualList_({.prompt = parts.run.prompt,
                   .typeName = mimeTypeName,
                   .formatModifyTime = [locale = systemDateTimeLocale()](TimePoint when) {
                       // Modify times use the system date locale read once, when the program was
                       // built.
                       return jobs::ModifyTimeText(when, locale);
                   }}),
      batch_(core_.env, manualList_, parts.run.finder),
      settings_(core_.openSettings({.switchLanguage = [this](const std::string& code) { switchLanguage(code); },
                                    .startAllWatches = [this] {
                                        // Watches start first, then an office warm-up is asked for
                                        // if one of them runs.
                                        watches_->runtime.StartWatch();
                                        warmUpForWatches();
                                    }})) {
    // The desktop's own Trash, made where it is missing, as the file manager would.
    core_.env.moveToTrash = MoveToDesktopTrash;
    // The tray commands reach the window through window_, which is created further down in this
    // constructor.
    tray_ = std::make_unique<TrayIcon>(parts.trayView, TrayIcon::Commands{
        [this] { window_->restoreFromTray(); }, [this] { window_->showMinimized(); }, [this] { window_->addWatch(); },
        [this] { window_->close(); }});
    tray_->activate();
    // Started with "/min" the icon carries no hint, and the watches leave its looks alone.
    const bool interactive = parts.start == DesktopStart::Interactive;
    // Only an interactive start gets the idle hint on the icon.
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
    // Both steps need the tray and the window, so they follow the window's creation.
    watchTray();
    mirrorOptionItems();
    core_.log.setView(&window_->logMemos());
    windowMemory_ = new WindowMemory(*window_, settings_);
    manualKeeper_ = new ManualListKeeper(manualList_, *window_->manualView()->model(),
                                         parts.run.stateFolder + std::string(jobs::ManualListFileName),
                                         [this](const std::string& message) { core_.log.LogLine(core_.log.timeStamped(message, 3)); });
    // The manual list comes back from its file in the state folder; problems are logged with a
    // time stamp.
    manualKeeper_->load();
    installIdleHook();
    // The office starts once there is something to convert: the first row, or a started watch.
    warmUp_ = std::make_unique<OfficeWarmUp>(core_.env, batch_, parts.mainThread);
    // The list models say "rows changed" as a reset or as changed data.
    QAbstractItemModel* manualRows = window_->manualView()->model();
    // A reset that leaves the list empty does not start the office.
    auto warmUpForRows = [this, manualRows] {
        if (manualRows->rowCount() > 0) warmUp_->request();
    };
    QObject::connect(manualRows, &QAbstractItemModel::modelReset, &idleReceiver_, warmUpForRows);
    QObject::connect(manualRows, &QAbstractItemModel::rowsInserted, &idleReceiver_, warmUpForRows);
    QAbstractItemModel* watchRows = window_->watchView()->model();
    QObject::connect(watchRows, &QAbstractItemModel::modelReset, &idleReceiver_, [this] { warmUpForWatches(); });
    QObject::connect(watchRows, &QAbstractItemModel::dataChanged, &idleReceiver_, [this] { warmUpForWatches(); });

    // The error text is kept; a non-empty one marks the format table as failed for the batch and
    // is shown below once the window has been prepared.
    formatError_ = core_.buildFormatTable();
    batch_.formatTableFailed = !formatError_.empty();
    qtTexts_.use(common::CurrentLanguage());
    window_->buildLanguageMenu(parts.resourceFolder + "locale/");
    window_->showFormats();
    // Settings load after the language menu and the formats are in place, then the options are
    // shown from them.
    settings_.LoadSettings();
    window_->showOptions();
    window_->showStartPage();
    if (!formatError_.empty()) parts.run.prompt.showMessage(common::Tr("Error"), formatError_, MessageIcon::Error);
    // Warns when another process holds the watches.
    if (!watches_->ownsTheWatches())
        parts.run.prompt.showMessage(ProgramName, common::Tr(watch::WatchesTakenText), MessageIcon::Warning);
    iniFollower_ = std::make_unique<WatcherIniFollower>(watches_->runtime, parts.mainThread);
    // With no socket path no add-files server is made, so files from other starts cannot arrive.
    if (!parts.desktopSocket.empty())
        addServer_ = std::make_unique<AddFilesServer>(parts.desktopSocket,
                                                      [this](const std::vector<std::string>& paths) { addFiles(paths); });
}

DesktopProgram::~DesktopProgram() {
    shutDown();
    core_.log.setView(nullptr);
}

void DesktopProgram::warmUpForWatches() {
    // Nothing to do once a warm-up was requested; otherwise the first running watch requests it.
    if (!warmUp_ || warmUp_->requested()) return;
    const watch::WatchList& list = watches_->list;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].running()) return warmUp_->request();
}

void DesktopProgram::installIdleHook() {
    // The watch queue is worked off when the event loop has nothing else to do: one file per pass.
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &idleReceiver_, [this] {
        // idleScheduled_ keeps at most one pending pass; nothing is scheduled after shutDown or
        // with an empty queue.
        if (idleScheduled_ || shutDown_ || watches_->runtime.WatchQueue().empty()) return;
        idleScheduled_ = true;
        QTimer::singleShot(0, &idleReceiver_, [this] {
            idleScheduled_ = false;
            if (shutDown_) return;
            bool done = true;
            // Each pass handles one queued file; the done flag is not read here.
            watches_->runtime.ProcessWatchQueue(done);
        });
    });
}

void DesktopProgram::watchTray() {
    // Minimising hides the window only if a tray icon is already there to bring it back.
    window_->setHideWhenMinimized(tray_->shown());
    // A tray that comes late takes the window that waited minimised for it.
    QObject::connect(tray_.get(), &TrayIcon::iconShown, window_.get(), [this] {
        window_->setHideWhenMinimized(true);
        // behindTray_ is set by show for starts that begin minimised or in the tray.
        if (behindTray_ && window_->isMinimized()) window_->hide();
    });
    // Failed watch conversions are counted in the tray until the window is seen again.
    watches_->runtime.onConversionFailed = [this](const std::string& path) { tray_->conversionFailed(path); };
    windowShown_ = std::make_unique<ShowEventHook>([this] { tray_->windowShown(); });
    window_->installEventFilter(windowShown_.get());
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
    manualList_.refreshTypeNames();
    qtTexts_.use(common::CurrentLanguage());
    tray_->retranslate();
}

std::string DesktopProgram::show() {
    windowMemory_->restore();
    // Only an interactive start without the minimised-to-tray flag shows the window; every other
    // start goes behind the tray.
    if (parts_.start == DesktopStart::Interactive && !core_.options.flags.minimizedTrayIcon) {
        window_->show();
        return {};
    }
    behindTray_ = true;
    if (tray_->available()) return {};
    // The returned note is for the caller to print.
    window_->showMinimized();  // no tray to bring it back from
    return common::Tr(NoTrayText);
}

void DesktopProgram::addFiles(const std::vector<std::string>& paths) {
    if (shutDown_) return;
    // The window comes forward first, so the questions that dropping may raise are seen.
    window_->restoreFromTray();
    pendingFiles_.insert(pendingFiles_.end(), paths.begin(), paths.end());
    addPendingFiles();
}

void DesktopProgram::addPendingFiles() {
    // Files that come while their questions are open join the same round.
    if (adding_ || shutDown_ || pendingFiles_.empty()) return;
    // While a batch runs, another try follows every 500 ms.
    if (batch_.running()) {
        QTimer::singleShot(500, &idleReceiver_, [this] { addPendingFiles(); });
        return;
    }
    adding_ = true;
    while (!pendingFiles_.empty()) window_->dropPaths(std::exchange(pendingFiles_, {}));
    adding_ = false;
}

int DesktopProgram::shutDown() {
    // A second call, such as the destructor's, returns the stored exit code.
    if (shutDown_) return exitCode_;
    shutDown_ = true;
    // The socket server goes first, so no files arrive during the rest of the teardown.
    addServer_.reset();
    manualKeeper_->save();
    windowMemory_->store();
    iniFollower_.reset();
    warmUp_.reset();
    // The watches stop only after the ini follower and the warm-up are gone.
    watches_->runtime.Shutdown();
    // What the menu shows is what is stored, also when it came from the desktop's language.
    if (std::string checked = checkedLanguage(*window_->languageMenu()); !checked.empty())
        core_.options.language = checked;
    // The exit code comes from finishing the run; both locks are released only after it.
    exitCode_ = shell::finishRun(core_, settings_, parts_.run.converter);
    watches_->releaseLock();
    folderWatchLock_.release();
    return exitCode_;
}

}  // namespace pictavo::gui
