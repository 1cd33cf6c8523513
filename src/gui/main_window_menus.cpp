// The main menu and the two tool bars: captions, shortcuts and hints as the user sees them.
#include "gui/main_window.h"

#include "gui/help_commands.h"
#include "gui/main_window_texts.h"
#include "common/translate.h"
#include "jobs/conversion_pool.h"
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

QAction* MainWindow::makeAction(const char* name, const QString& caption, const QKeySequence& shortcut,
                                void (MainWindow::*command)()) {
    auto* item = new QAction(caption, this);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    // The tool buttons show the caption without its access key.
    QString plain = caption;
    item->setProperty("caption", plain.remove('&'));
    if (command) connect(item, &QAction::triggered, this, command);
    addAction(item);
    actions_[name] = item;
    return item;
}

void MainWindow::buildParallelMenu(QMenu* option) {
    QMenu* parallel = option->addMenu(QString::fromStdString(common::Tr("Parallel conversions")));
    parallel->setObjectName("ParallelConversions");
    auto* group = new QActionGroup(parallel);
    for (int count = 0; count <= jobs::MaxParallelConversions; ++count) {
        const QString caption = count == 0
                                    ? QString::fromStdString(common::Tr("One per core (%1)"))
                                          .arg(jobs::ParallelConversions(0))
                                    : QString::number(count);
        QAction* item = parallel->addAction(caption);
        item->setObjectName(QString("ParallelConversions%1").arg(count));
        item->setCheckable(true);
        item->setData(count);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, count] {
            try {
                parts_.settings.setParallelConversions(count);
            } catch (const std::exception& e) {
                parts_.env.prompt.showMessage("Error", e.what(), MessageIcon::Error);
            }
        });
    }
    // The count can change behind the menu (set.ini loaded after it was built).
    connect(parallel, &QMenu::aboutToShow, this, [this, group] {
        for (QAction* item : group->actions())
            item->setChecked(item->data().toInt() == parts_.env.options.parallelConversions);
    });
}

void MainWindow::buildMenus() {
    QStyle* s = style();
    auto icon = [s](QStyle::StandardPixmap which) { return s->standardIcon(which); };

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(makeAction("Viewresultlog1", "View result log", {}, &MainWindow::viewResultLog));
    file->addAction(makeAction("Exit1", "&Exit", QKeySequence(Qt::ALT | Qt::Key_F4), nullptr));
    connect(action("Exit1"), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(makeAction("SelectAll1", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A), &MainWindow::selectAll));
    edit->addAction(makeAction("InvertSelection1", "Invert Selection", {}, &MainWindow::invertSelection));
    QAction* check = makeAction("Check1", "Check", QKeySequence(Qt::Key_F5), nullptr);
    connect(check, &QAction::triggered, this, [this] { checkRows(true); });
    edit->addAction(check);
    QAction* uncheck = makeAction("Uncheck1", "Uncheck", QKeySequence(Qt::Key_F6), nullptr);
    connect(uncheck, &QAction::triggered, this, [this] { checkRows(false); });
    edit->addAction(uncheck);
    edit->addSeparator();
    edit->addAction(makeAction("Delete1", "Delete", QKeySequence(Qt::Key_Delete), &MainWindow::deleteRows));

    QMenu* manual = menuBar()->addMenu("&Manual");
    manual->addAction(makeAction("AddFiles1", "&Add Files", QKeySequence(Qt::Key_F2), &MainWindow::addFiles));
    manual->addAction(makeAction("AddFolders1", "Add &Folders", QKeySequence(Qt::Key_F3), &MainWindow::addFolders));
    manual->addSeparator();
    manual->addAction(makeAction("Convert1", "Convert", QKeySequence(Qt::Key_F4), &MainWindow::convert));

    QMenu* watches = menuBar()->addMenu("&Watch");
    watches->addAction(makeAction("AddWatch1", "Add Watch", QKeySequence(Qt::CTRL | Qt::Key_F1), &MainWindow::addWatch));
    watches->addAction(makeAction("EditWatch1", "Edit Watch", QKeySequence(Qt::CTRL | Qt::Key_F2), &MainWindow::editWatch));
    watches->addSeparator();
    watches->addAction(makeAction("StartWatch1", "Start Watch", QKeySequence(Qt::CTRL | Qt::Key_F5), &MainWindow::startWatch));
    watches->addAction(makeAction("StopWatch1", "Stop Watch", QKeySequence(Qt::CTRL | Qt::Key_F6), &MainWindow::stopWatch));

    QMenu* option = menuBar()->addMenu("&Option");
    QMenu* language = option->addMenu("Change GUI Language");
    language->setObjectName("ChangeGUILanguage1");
    auto flagItem = [&](const char* name, const QString& caption, const QKeySequence& shortcut, shell::Flag flag) {
        QAction* item = makeAction(name, caption, shortcut, nullptr);
        item->setCheckable(true);
        item->setProperty("flag", static_cast<int>(flag));
        connect(item, &QAction::triggered, this, [this, item, flag] { toggleFlag(item, static_cast<int>(flag)); });
        return item;
    };
    option->addAction(flagItem("CreateLogFile1", "Create &Log File", {}, shell::Flag::CreateLogFile));
    option->addSeparator();
    option->addAction(flagItem("MinimizedasaTray1", "Minimized as a TrayIcon when run",
                               QKeySequence(Qt::CTRL | Qt::Key_F8), shell::Flag::MinimizedTrayIcon));
    option->addAction(flagItem("AutoRunAtStartup", "Auto Run At System Startup", QKeySequence(Qt::CTRL | Qt::Key_F9),
                               shell::Flag::AutoRunAtStartup));
    option->addAction(flagItem("AutoStart1", "Auto Start Watch When Run", QKeySequence(Qt::CTRL | Qt::Key_F10),
                               shell::Flag::AutoStartWatchWhenRun));
    option->addAction(flagItem("DeleteSourceFileAfterConversion1", "Delete Source Files After Conversion",
                               QKeySequence(Qt::CTRL | Qt::Key_F11), shell::Flag::DeleteSourceAfterConversion));
    option->addSeparator();
    buildParallelMenu(option);
    // Never shown; its shortcut still toggles the stored flag.
    flagItem("AutoCheckUpdateInformation1", "Auto Check Update Information", QKeySequence(Qt::CTRL | Qt::Key_F7),
             shell::Flag::AutoCheckUpdateInformation);

    QMenu* helpMenu = menuBar()->addMenu("&Help");
    QAction* contents = makeAction("Contents1", "Contents", QKeySequence(Qt::Key_F1), nullptr);
    connect(contents, &QAction::triggered, this, [this] { help_->help(); });
    helpMenu->addAction(contents);
    QAction* commandLine = makeAction("HowtouseCommandLine1", "How to use CommandLine", {}, nullptr);
    connect(commandLine, &QAction::triggered, this, [this] { help_->commandLineHelp(); });
    helpMenu->addAction(commandLine);
    QAction* license = makeAction("LicenseAgreement1", "License Agreement", {}, nullptr);
    connect(license, &QAction::triggered, this, [this] { help_->licenseAgreement(); });
    helpMenu->addAction(license);
    helpMenu->addSeparator();
    QAction* home = makeAction("GotoProductHomePage1", "Goto Product Home Page", {}, nullptr);
    connect(home, &QAction::triggered, this, [this] { help_->homePage(); });
    helpMenu->addAction(home);
    QAction* about = makeAction("About1", "About", {}, nullptr);
    connect(about, &QAction::triggered, this, [this] { help_->about(); });
    helpMenu->addAction(about);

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
    action("Contents1")->setProperty("caption", "Help");
    action("Exit1")->setProperty("caption", "Exit");

    QToolBar* manualBar = buildToolBar("ToolBarManual", {{"AddFiles1", "You can add files to list"},
                                                         {"AddFolders1", "You can add files of sub-folders to list"},
                                                         {"Convert1", "Batch convert the files in list"},
                                                         {"Check1", "The files selected will be checked"},
                                                         {"Uncheck1", "The files selected will be unchecked"},
                                                         {"Delete1", "The files selected will be deleted from list"},
                                                         {"Contents1", HelpHint},
                                                         {"Exit1", ExitHint}});
    QToolBar* watchBar = buildToolBar("ToolBarWatch", {{"AddWatch1", "You can add file watch to list"},
                                                       {"EditWatch1", "You can edit file watch in list"},
                                                       {"StartWatch1", "Start file watch in list"},
                                                       {"StopWatch1", "Stop running file watch in list."},
                                                       {"Check1", "The file watch selected will be checked"},
                                                       {"Uncheck1", "The file watch selected will be unchecked"},
                                                       {"Delete1", "The file watch selected will be deleted from list"},
                                                       {"Contents1", HelpHint},
                                                       {"Exit1", ExitHint}});
    qobject_cast<QBoxLayout*>(pages_->widget(0)->layout())->insertWidget(0, manualBar);
    qobject_cast<QBoxLayout*>(pages_->widget(1)->layout())->insertWidget(0, watchBar);
}

}  // namespace pictavo::gui
