// The main menu and the two tool bars: captions, shortcuts and hints as the user sees them.
#include "gui/main_window.h"

#include "gui/help_commands.h"
#include "gui/main_window_texts.h"
#include "common/translate.h"
#include "jobs/conversion_pool.h"
#include "gui/translatable.h"
#include "shell/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace pictavo::gui {

// Creates an action owned by the window, with its caption set through withTr on the "text"
// property. The object name is also its key in actions_, which is how action(name) and the icon
// and tool bar code find it later; a second action with the same name would replace the first in
// the map. A null command leaves the connection to the caller, for items whose command needs an
// argument or a lambda.
QAction* MainWindow::makeAction(const char* name, const char* caption, const QKeySequence& shortcut,
                                void (MainWindow::*command)()) {
    auto* item = withTr(new QAction(this), "text", caption);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    if (command) connect(item, &QAction::triggered, this, command);
    // Adding the action to the window makes its shortcut work while the window is active, even for
    // an action that no visible menu holds, such as AutoCheckUpdateInformation1.
    addAction(item);
    actions_[name] = item;
    return item;
}

void MainWindow::buildParallelMenu(QMenu* option) {
    QMenu* parallel = withTr(option->addMenu(QString()), "title", N_("Parallel conversions"));
    parallel->setObjectName("ParallelConversions");
    auto* group = new QActionGroup(parallel);
    // Builds MaxParallelConversions + 1 items. Count 0 means one per core, and its caption shows
    // the number jobs::ParallelConversions(0) works out for it; every other item shows its own
    // count.
    for (int count = 0; count <= jobs::MaxParallelConversions; ++count) {
        const QString caption = count == 0
                                    ? QString::fromStdString(common::Tr("One per core (%1)"))
                                          .arg(jobs::ParallelConversions(0))
                                    : QString::number(count);
        QAction* item = parallel->addAction(caption);
        // Gives each item a distinct object name, ParallelConversions0 up to the maximum, so each
        // one can be found by its count.
        item->setObjectName(QString("ParallelConversions%1").arg(count));
        item->setCheckable(true);
        // The count kept in the item's data is what aboutToShow compares against to place the
        // check mark.
        item->setData(count);
        // A QActionGroup is exclusive by default, so only one count is checked at a time.
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, count] {
            try {
                // If storing fails, the message box reports it. The clicked item may stay checked
                // until the menu next opens, and aboutToShow then resets it from the live option.
                parts_.settings.setParallelConversions(count);
            } catch (const std::exception& e) {
                parts_.env.prompt.showMessage(common::Tr("Error"), e.what(), MessageIcon::Error);
            }
        });
    }
    // The count can change behind the menu (set.ini loaded after it was built).
    connect(parallel, &QMenu::aboutToShow, this, [this, group] {
        // Reads env.options rather than the settings object, so the mark follows whatever value is
        // actually in force.
        for (QAction* item : group->actions())
            item->setChecked(item->data().toInt() == parts_.env.options.parallelConversions);
    });
}

void MainWindow::buildMenus() {
    QStyle* s = style();
    auto icon = [s](QStyle::StandardPixmap which) { return s->standardIcon(which); };

    QMenu* file = withTr(menuBar()->addMenu(QString()), "title", N_("&File"));
    file->addAction(makeAction("Viewresultlog1", N_("View result log"), {}, &MainWindow::viewResultLog));
    // Exit has no command of its own. It goes through QWidget::close, so the window's closeEvent
    // runs as it would for any other close.
    file->addAction(makeAction("Exit1", N_("&Exit"), QKeySequence(Qt::ALT | Qt::Key_F4), nullptr));
    connect(action("Exit1"), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = withTr(menuBar()->addMenu(QString()), "title", N_("&Edit"));
    edit->addAction(makeAction("SelectAll1", N_("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), &MainWindow::selectAll));
    edit->addAction(makeAction("InvertSelection1", N_("Invert Selection"), {}, &MainWindow::invertSelection));
    // Check and Uncheck share checkRows with a bool argument, so each one is wired through a
    // lambda instead of makeAction's command.
    QAction* check = makeAction("Check1", N_("Check"), QKeySequence(Qt::Key_F5), nullptr);
    connect(check, &QAction::triggered, this, [this] { checkRows(true); });
    edit->addAction(check);
    QAction* uncheck = makeAction("Uncheck1", N_("Uncheck"), QKeySequence(Qt::Key_F6), nullptr);
    connect(uncheck, &QAction::triggered, this, [this] { checkRows(false); });
    edit->addAction(uncheck);
    edit->addSeparator();
    edit->addAction(makeAction("Delete1", N_("Delete"), QKeySequence(Qt::Key_Delete), &MainWindow::deleteRows));

    QMenu* manual = withTr(menuBar()->addMenu(QString()), "title", N_("&Manual"));
    manual->addAction(makeAction("AddFiles1", N_("&Add Files"), QKeySequence(Qt::Key_F2), &MainWindow::addFiles));
    manual->addAction(makeAction("AddFolders1", N_("Add &Folders"), QKeySequence(Qt::Key_F3), &MainWindow::addFolders));
    manual->addSeparator();
    manual->addAction(makeAction("Convert1", N_("Convert"), QKeySequence(Qt::Key_F4), &MainWindow::convert));

    QMenu* watches = withTr(menuBar()->addMenu(QString()), "title", N_("&Watch"));
    watches->addAction(makeAction("AddWatch1", N_("Add Watch"), QKeySequence(Qt::CTRL | Qt::Key_F1), &MainWindow::addWatch));
    watches->addAction(makeAction("EditWatch1", N_("Edit Watch"), QKeySequence(Qt::CTRL | Qt::Key_F2), &MainWindow::editWatch));
    watches->addSeparator();
    watches->addAction(makeAction("StartWatch1", N_("Start Watch"), QKeySequence(Qt::CTRL | Qt::Key_F5), &MainWindow::startWatch));
    watches->addAction(makeAction("StopWatch1", N_("Stop Watch"), QKeySequence(Qt::CTRL | Qt::Key_F6), &MainWindow::stopWatch));

    QMenu* option = withTr(menuBar()->addMenu(QString()), "title", N_("&Option"));
    // The language menu starts empty and buildLanguageMenu fills it later. The group made here
    // keeps its language items mutually exclusive.
    languageMenu_ = withTr(option->addMenu(QString()), "title", N_("Change GUI Language"));
    languageMenu_->setObjectName("ChangeGUILanguage1");
    languageGroup_ = new QActionGroup(languageMenu_);
    // flagItem is only called inside buildMenus, so capturing by reference is enough. The inner
    // connection captures item and flag by value because it outlives this call. The "flag"
    // property records which shell::Flag the item toggles.
    auto flagItem = [&](const char* name, const char* caption, const QKeySequence& shortcut, shell::Flag flag) {
        QAction* item = makeAction(name, caption, shortcut, nullptr);
        item->setCheckable(true);
        item->setProperty("flag", static_cast<int>(flag));
        connect(item, &QAction::triggered, this, [this, item, flag] { toggleFlag(item, static_cast<int>(flag)); });
        return item;
    };
    option->addAction(flagItem("CreateLogFile1", N_("Create &Log File"), {}, shell::Flag::CreateLogFile));
    option->addSeparator();
    option->addAction(flagItem("MinimizedasaTray1", N_("Minimized as a TrayIcon when run"),
                               QKeySequence(Qt::CTRL | Qt::Key_F8), shell::Flag::MinimizedTrayIcon));
    option->addAction(flagItem("AutoRunAtStartup", N_("Auto Run At System Startup"), QKeySequence(Qt::CTRL | Qt::Key_F9),
                               shell::Flag::AutoRunAtStartup));
    option->addAction(flagItem("AutoStart1", N_("Auto Start Watch When Run"), QKeySequence(Qt::CTRL | Qt::Key_F10),
                               shell::Flag::AutoStartWatchWhenRun));
    option->addAction(flagItem("DeleteSourceFileAfterConversion1", N_("Delete Source Files After Conversion"),
                               QKeySequence(Qt::CTRL | Qt::Key_F11), shell::Flag::DeleteSourceAfterConversion));
    option->addSeparator();
    buildParallelMenu(option);
    // Never shown; its shortcut still toggles the stored flag.
    flagItem("AutoCheckUpdateInformation1", N_("Auto Check Update Information"), QKeySequence(Qt::CTRL | Qt::Key_F7),
             shell::Flag::AutoCheckUpdateInformation);

    // The help lambdas dereference help_ when they are triggered, not when they are built, so
    // help_ must be set by the time any help item can fire.
    QMenu* helpMenu = withTr(menuBar()->addMenu(QString()), "title", N_("&Help"));
    QAction* contents = makeAction("Contents1", N_("Contents"), QKeySequence(Qt::Key_F1), nullptr);
    connect(contents, &QAction::triggered, this, [this] { help_->help(); });
    helpMenu->addAction(contents);
    QAction* commandLine = makeAction("HowtouseCommandLine1", N_("How to use CommandLine"), {}, nullptr);
    connect(commandLine, &QAction::triggered, this, [this] { help_->commandLineHelp(); });
    helpMenu->addAction(commandLine);
    QAction* license = makeAction("LicenseAgreement1", N_("License Agreement"), {}, nullptr);
    connect(license, &QAction::triggered, this, [this] { help_->licenseAgreement(); });
    helpMenu->addAction(license);
    helpMenu->addSeparator();
    QAction* home = makeAction("GotoProductHomePage1", N_("Goto Product Home Page"), {}, nullptr);
    connect(home, &QAction::triggered, this, [this] { help_->homePage(); });
    helpMenu->addAction(home);
    QAction* about = makeAction("About1", N_("About"), {}, nullptr);
    connect(about, &QAction::triggered, this, [this] { help_->about(); });
    helpMenu->addAction(about);

    // Icons are set only after every action above exists. Each name must match its makeAction name
    // exactly, because action() returns null for an unknown name.
    action("AddFiles1")->setIcon(icon(QStyle::SP_FileIcon));
    action("AddFolders1")->setIcon(icon(QStyle::SP_DirIcon));
    action("Convert1")->setIcon(icon(QStyle::SP_MediaPlay));
    action("Check1")->setIcon(icon(QStyle::SP_DialogApplyButton));
    action("Uncheck1")->setIcon(icon(QStyle::SP_DialogCancelButton));
    action("Delete1")->setIcon(icon(QStyle::SP_TrashIcon));
    action("Contents1")->setIcon(icon(QStyle::SP_DialogHelpButton));
    action("Exit1")->setIcon(icon(QStyle::SP_DialogCloseButton));
    action("AddWatch1")->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    action("EditWatch1")->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    action("StartWatch1")->setIcon(icon(QStyle::SP_MediaPlay));
    action("StopWatch1")->setIcon(icon(QStyle::SP_MediaStop));

    // The tool buttons show captions of their own: without access keys, "Help" for "Contents".
    QToolBar* manualBar =
        buildToolBar("ToolBarManual", {{"AddFiles1", N_("Add Files"), N_("You can add files to list")},
                                       {"AddFolders1", N_("Add Folders"), N_("You can add files of sub-folders to list")},
                                       {"Convert1", N_("Convert"), N_("Batch convert the files in list")},
                                       {"Check1", N_("Check"), N_("The files selected will be checked")},
                                       {"Uncheck1", N_("Uncheck"), N_("The files selected will be unchecked")},
                                       {"Delete1", N_("Delete"), N_("The files selected will be deleted from list")},
                                       {"Contents1", N_("Help"), HelpHint},
                                       {"Exit1", N_("Exit"), ExitHint}});
    // The watch bar reuses the Check1, Uncheck1, Delete1, Contents1 and Exit1 actions from the
    // manual bar. Each shared button and shortcut therefore runs the same command on both pages.
    QToolBar* watchBar =
        buildToolBar("ToolBarWatch", {{"AddWatch1", N_("Add Watch"), N_("You can add file watch to list")},
                                      {"EditWatch1", N_("Edit Watch"), N_("You can edit file watch in list")},
                                      {"StartWatch1", N_("Start Watch"), N_("Start file watch in list")},
                                      {"StopWatch1", N_("Stop Watch"), N_("Stop running file watch in list.")},
                                      {"Check1", N_("Check"), N_("The file watch selected will be checked")},
                                      {"Uncheck1", N_("Uncheck"), N_("The file watch selected will be unchecked")},
                                      {"Delete1", N_("Delete"), N_("The file watch selected will be deleted from list")},
                                      {"Contents1", N_("Help"), HelpHint},
                                      {"Exit1", N_("Exit"), ExitHint}});
    // Each page's Help button opens the help at that page's section; F1 and the menu the whole help.
    for (auto [bar, anchor] : {std::pair{manualBar, ManualPageHelpAnchor}, std::pair{watchBar, WatchPageHelpAnchor}}) {
        // Expects buildToolBar to have made a button action named "ToolButton" followed by the
        // action name, with that button triggering Contents1.
        QAction* button = bar->findChild<QAction*>("ToolButtonContents1");
        // Cutting the button's link to Contents1 stops it from also opening the whole help. The
        // lambda below then opens the help at the page's own section instead.
        disconnect(button, &QAction::triggered, action("Contents1"), &QAction::trigger);
        connect(button, &QAction::triggered, this, [this, anchor] { help_->helpAt(anchor); });
    }
    // pages_ must already hold the manual page at index 0 and the watch page at index 1, each with
    // a box layout, so the pages are built before the menus. Inserting at index 0 puts each tool
    // bar above the rest of its page.
    qobject_cast<QBoxLayout*>(pages_->widget(0)->layout())->insertWidget(0, manualBar);
    qobject_cast<QBoxLayout*>(pages_->widget(1)->layout())->insertWidget(0, watchBar);
}

}  // namespace pictavo::gui
