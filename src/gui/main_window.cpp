/*
 * Builds and drives the main window: two tab pages, each with a list view over a ListTableModel
 * and a log memo beneath it, plus the menus, tool bars and the dialogs that feed the lists. The
 * order of construction matters: the models exist before the pages set their views up over them,
 * and the memo router is created only after both pages have made their memos. Commands check the
 * current tab to decide between the manual list and the watches, and most manual-list commands
 * return at once while a batch runs. Counts, progress and the picture strip follow the shared
 * status callback and model signals, and a change of language retranslates everything in place.
 */
#include "gui/main_window.h"

#include "common/translate.h"
#include "common/version.h"
#include "discovery/find_file.h"
#include "gui/batch_look.h"
#include "gui/destination_dialogs.h"
#include "gui/file_filters.h"
#include "gui/help_commands.h"
#include "gui/image_options_panel.h"
#include "gui/list_columns.h"
#include "gui/list_models.h"
#include "gui/list_views.h"
#include "gui/log_memos.h"
#include "gui/main_window_texts.h"
#include "gui/picture_preview.h"
#include "gui/source_deletion.h"
#include "gui/stop_watcher.h"
#include "gui/translatable.h"
#include "gui/watch_dialog.h"
#include "shell/error_report.h"
#include "shell/settings.h"
#include "watch/watcher_ini.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <sys/stat.h>

namespace pictavo::gui {

namespace {

/// The busy cursor for the length of a list update or a batch.
struct BusyCursor {
    // The cursor is set for the object's lifetime and put back by the destructor, so every way out
    // of a command, an exception included, restores it. Copying is deleted so that one set is
    // never restored twice.
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor) { QApplication::setOverrideCursor(shape); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Puts two new labels into the panels array and returns a status bar that holds them. The second
// label takes the stretch, so it gets whatever width is left over.
QStatusBar* statusBarWith(QLabel* panels[2], int firstWidth, const char* name) {
    auto* bar = new QStatusBar;
    bar->setObjectName(name);
    bar->setSizeGripEnabled(false);
    panels[0] = new QLabel;
    // The designed width, more where a translated text needs it.
    panels[0]->setMinimumWidth(firstWidth);
    panels[1] = new QLabel;
    panels[1]->setMinimumWidth(100);
    bar->addWidget(panels[0]);
    bar->addWidget(panels[1], 1);
    return bar;
}

// Makes a view a flat, read-only table that selects whole rows: no expand decorations, extended
// selection, no edit triggers and a fixed column order. MakeRowsReadable runs last, once the
// designed widths are in place.
void setUpListView(QTreeView* view, QAbstractItemModel* model, const std::vector<ListColumn>& columns) {
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last column does not stretch, because MakeRowsReadable makes the first column the one
    // that takes spare room.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    // The designed widths, widened where a caption would be cut.
    for (size_t i = 0; i < columns.size(); ++i) {
        int section = static_cast<int>(i);
        // Example: an 80-pixel column whose caption asks for 96 pixels starts at 96; one whose
        // caption asks for 60 keeps 80.
        view->header()->resizeSection(section, std::max(columns[i].width, view->header()->sectionSizeHint(section)));
    }
    MakeRowsReadable(view);
}

/// After a change of language: columns whose caption grew are widened, none is narrowed.
void widenToCaptions(QTreeView* view) {
    QHeaderView* header = view->header();
    // Taking the larger of the two keeps any width the user has already dragged wider.
    for (int section = 0; section < header->count(); ++section)
        header->resizeSection(section, std::max(header->sectionSize(section), header->sectionSizeHint(section)));
}

}  // namespace

MainWindow::MainWindow(MainWindowParts parts, QWidget* parent)
    : QMainWindow(parent),
      parts_(parts),
      help_(std::make_unique<HelpCommands>(parts.opener, parts.env.prompt, parts.resourceFolder, homePageAddress())),
      errorReporter_(std::make_unique<shell::ErrorReporter>(parts.env.converter, parts.env.log, parts.opener,
                                                            parts.env.prompt, supportAddress())),
      stopWatcher_(std::make_unique<StopWatcher>(parts.batch, *this)) {
    setObjectName("FormMain");
    setWindowTitle(QString(ProgramName) + VersionText);
    resize(927, 629);

    // The models must exist first, because buildManualPage and buildWatchPage hand them to
    // setUpListView.
    manualModel_ = new ListTableModel(parts_.manualList, manualColumns(), this);
    watchModel_ = new ListTableModel(parts_.watches.list(), watchColumns(), this);

    pages_ = new QTabWidget;
    pages_->setObjectName("PageControl1");
    // Tabs are added without text; setTrTab then gives them translatable captions.
    pages_->addTab(buildManualPage(), QString());
    pages_->addTab(buildWatchPage(), QString());
    setTrTab(pages_, 0, N_("Manual Conversion"));
    setTrTab(pages_, 1, N_("Folder Watcher"));
    setCentralWidget(pages_);
    // Created only here, because building the pages is what sets manualMemo_ and watchMemo_.
    memos_ = std::make_unique<LogMemos>(*pages_, *manualMemo_, *watchMemo_);

    destinationDialog_ = std::make_unique<DestinationDialog>(parts_.env, parts_.folders, this);
    selectFolderDialog_ = std::make_unique<SelectFolderDialog>(parts_.env, parts_.folders, this);
    watchDialog_ = std::make_unique<WatchDialog>(parts_.env, parts_.folders, this);

    buildMenus();
    // The note is tied to an action found by name in actions_, so this has to follow buildMenus;
    // action() returns null for a name that is not there.
    deletionNote_->follow(action("DeleteSourceFileAfterConversion1"));
    // The callback captures this; the destructor clears it so the status object never calls into a
    // destroyed window.
    parts_.env.status.changed = [this] { showStatus(); };
    // The counts follow every change of the list, ticks in the view included.
    auto showCounts = [this] { manualStatus_[0]->setText(QString::fromStdString(parts_.manualList.statusText())); };
    connect(manualModel_, &QAbstractItemModel::modelReset, this, showCounts);
    connect(manualModel_, &QAbstractItemModel::dataChanged, this, showCounts);
    // Run once now, so the counts show before the list first changes.
    showCounts();
}

MainWindow::~MainWindow() {
    parts_.env.status.changed = nullptr;
}

// Each button is a new action on the bar that borrows the icon of the named menu action and
// forwards its trigger to it. The command therefore lives in one place, while the button carries
// its own caption and hints. actions_.at throws if no action has that name.
QToolBar* MainWindow::buildToolBar(const char* name, const std::vector<ToolButtonText>& buttons) {
    auto* bar = new QToolBar;
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    for (const auto& [actionName, caption, hint] : buttons) {
        QAction* item = actions_.at(actionName);
        auto* button = new QAction(item->icon(), QString(), bar);
        setTr(button, "text", caption);
        button->setObjectName(QString("ToolButton") + actionName);
        setTr(button, "toolTip", hint);
        setTr(button, "statusTip", hint);
        connect(button, &QAction::triggered, item, &QAction::trigger);
        bar->addAction(button);
    }
    return bar;
}

// The new memo is written through the reference, so the caller's member is set by the time this
// returns. memoName is appended to the buttons' object names so the two pages' buttons get
// distinct names.
QWidget* MainWindow::buildLogGroup(QPlainTextEdit*& memo, const char* memoName) {
    auto* group = withTr(new QGroupBox, "title", N_("Conversion Logs"));
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    const char* clearText = N_("C&lear Logs");
    const char* reportText = N_("&Report Conversion Errors");
    QAction* clear = withTr(bar->addAction(style()->standardIcon(QStyle::SP_DialogResetButton), QString()), "text",
                            clearText);
    clear->setObjectName(QString("ClearLogs_") + memoName);
    connect(clear, &QAction::triggered, this, &MainWindow::clearLogs);
    QAction* report = withTr(bar->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QString()), "text",
                             reportText);
    report->setObjectName(QString("ReportErrors_") + memoName);
    setTr(report, "toolTip", ReportErrorsHint);
    setTr(report, "statusTip", ReportErrorsHint);
    connect(report, &QAction::triggered, this, &MainWindow::reportErrors);
    // Reached with Tab and by their access keys, which a tool bar's buttons are not by themselves.
    setTr(clear, "iconText", clearText);
    setTr(report, "iconText", reportText);
    for (QAction* item : {clear, report}) bar->widgetForAction(item)->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(bar);
    memo = new QPlainTextEdit;
    memo->setObjectName(memoName);
    memo->setReadOnly(true);
    // Wrapped, so that the time at the start of a long line never scrolls out of sight.
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(memo);
    return group;
}

QWidget* MainWindow::buildManualPage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheetManual");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The tool bar goes on top once the actions exist (buildMenus).

    formatPanel_ = new QWidget;
    formatPanel_->setObjectName("PanelDestFormat");
    auto* formatRow = new QHBoxLayout(formatPanel_);
    formatRow->setContentsMargins(4, 2, 4, 2);
    auto* formatLabel = withTr(new QLabel, "text", N_("Destination File Format:"));
    formatBox_ = new QComboBox;
    formatBox_->setObjectName("ComboBoxDestFormat");
    formatBox_->setMaxVisibleItems(12);
    formatBox_->setMinimumWidth(260);
    setTr(formatBox_, "toolTip", N_("Please select the destination file format"));
    formatLabel->setBuddy(formatBox_);
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(formatBox_);
    formatRow->addStretch();
    // activated fires only on a user's choice, not on setCurrentIndex. A failure in selectFormat
    // is shown in a message box instead of leaving the slot as an exception.
    connect(formatBox_, &QComboBox::activated, this, [this](int index) {
        try {
            parts_.settings.selectFormat(index);
        } catch (const std::exception& e) {
            parts_.env.prompt.showMessage(common::Tr("Error"), e.what(), MessageIcon::Error);
        }
    });
    layout->addWidget(formatPanel_);

    imagePanel_ = new ImageOptionsPanel(parts_.settings, parts_.env.prompt);
    layout->addWidget(imagePanel_);
    deletionNote_ = new SourceDeletionNote;
    layout->addWidget(deletionNote_);

    // view keeps the derived type so that its pathsDropped signal can be connected below.
    auto* view = new ManualListView;
    manualView_ = view;
    manualView_->setObjectName("ListViewManual");
    setUpListView(manualView_, manualModel_, manualColumns());
    // A caption click sorts the list itself through sortManual; no sort indicator is shown, since
    // the view does no sorting.
    manualView_->header()->setSectionsClickable(true);
    manualView_->header()->setSortIndicatorShown(false);
    connect(manualView_->header(), &QHeaderView::sectionClicked, this, &MainWindow::sortManual);
    connect(view, &ManualListView::pathsDropped, this, &MainWindow::dropPaths);
    connect(manualView_, &QTreeView::doubleClicked, this, &MainWindow::editManualRow);

    // Only the tooltip of the first column gets the pictures note, as ListTableModel::data adds it
    // for column 0 alone.
    manualModel_->toolTipNote = [this](std::size_t row) { return rowPicturesNote(row); };
    // The selection model exists only after setUpListView has set the model, so this connection
    // must come after it. The strip follows the current row, not the selection.
    connect(manualView_->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::showRowPictures);
    preview_ = new PicturePreview([this](const std::string& picture) { parts_.opener.open(picture); });

    // The strip keeps its height under the list; the list takes what the splitter gives.
    auto* listAndPictures = new QWidget;
    auto* listColumn = new QVBoxLayout(listAndPictures);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(2);
    listColumn->addWidget(manualView_, 1);
    listColumn->addWidget(preview_);

    // With stretch factors 3 and 2, the list takes three fifths of any extra height and the logs
    // take two.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName("SplitterManual");
    splitter->addWidget(listAndPictures);
    splitter->addWidget(buildLogGroup(manualMemo_, "MemoManualLog"));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    progress_ = new QProgressBar;
    progress_->setObjectName("ProgressBarProcess");
    // The range is only a starting value: showStatus sets it again from the status maximum.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(14);
    layout->addWidget(progress_);
    layout->addWidget(statusBarWith(manualStatus_, 180, "StatusBarProcess"));
    return page;
}

QWidget* MainWindow::buildWatchPage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheetWatcher");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    watchView_ = new QTreeView;
    watchView_->setObjectName("ListViewWatcher");
    setUpListView(watchView_, watchModel_, watchColumns());
    // editWatch ignores the clicked index and uses the view's current row, which a double click
    // has just set.
    connect(watchView_, &QTreeView::doubleClicked, this, [this] { editWatch(); });

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName("SplitterWatch");
    splitter->addWidget(watchView_);
    splitter->addWidget(buildLogGroup(watchMemo_, "MemoWatchLog"));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusBarWith(watchStatus_, 200, "StatusBarWatch"));
    return page;
}

// Returns null for an unknown name instead of throwing as actions_.at would.
QAction* MainWindow::action(const QString& name) const {
    auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::showFormats() {
    // Signals are blocked while the box is refilled, so no listener reacts to the passing clear
    // and index changes.
    QSignalBlocker block(formatBox_);
    formatBox_->clear();
    for (const auto& entry : parts_.env.formats.rows()) formatBox_->addItem(QString::fromStdString(entry.displayText));
    if (formatBox_->count() > 0) formatBox_->setCurrentIndex(0);
}

// Copies the current options into the image panel, the format box and every action that carries a
// "flag" property.
void MainWindow::showOptions() {
    const auto& options = parts_.env.options;
    imagePanel_->showOptions(options.image);
    {
        QSignalBlocker block(formatBox_);
        // An out-of-range formatIndex leaves the box at its present entry.
        if (options.formatIndex >= 0 && options.formatIndex < formatBox_->count())
            formatBox_->setCurrentIndex(options.formatIndex);
    }
    for (auto& [name, item] : actions_) {
        QVariant flag = item->property("flag");
        if (!flag.isValid()) continue;
        // Not blocked: the tray's hidden copies follow the check mark; only a click writes set.ini.
        item->setChecked(parts_.settings.flagState(static_cast<shell::Flag>(flag.toInt())));
    }
    // The format row is hidden when there is only one format, or none, to choose from.
    formatPanel_->setVisible(formatBox_->count() >= 2);
    // The tray's "Add Watch" may open the watch dialog before the window was ever shown.
    fillDialogLists();
}

// The window opens on the watch page only when at least one watch exists.
void MainWindow::showStartPage() { pages_->setCurrentIndex(parts_.watches.list().empty() ? 0 : 1); }

void MainWindow::centreOnScreen() {
    // Falls back to the primary screen; with no screen at all the window stays where it is.
    QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void MainWindow::fillDialogLists() {
    // Both dialogs get the source filter list and the remembered filter. The watch dialog also
    // gets the format captions as the box holds them, along with its current index.
    const std::string filter = rememberedFilter(parts_.settings, SourceFilterKey, PresentationPatterns);
    selectFolderDialog_->fillFileTypes(sourceFilterList(), filter);
    std::vector<std::string> captions;
    for (int i = 0; i < formatBox_->count(); ++i) captions.push_back(formatBox_->itemText(i).toStdString());
    watchDialog_->fillLists(sourceFilterList(), filter, captions, formatBox_->currentIndex());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Refilled on every show, so the dialogs follow formats or filters that changed while the
    // window was hidden.
    fillDialogLists();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The close is always accepted, and closing is emitted only after the base handler has run.
    event->accept();
    emit closing();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The hide is put off to the next turn of the event loop instead of running while the state
    // change is still being handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && hideWhenMinimized_)
        QTimer::singleShot(0, this, &QWidget::hide);
}

void MainWindow::restoreFromTray() {
    showNormal();
    raise();
    activateWindow();
}

// Index 1 is the watch page, as added in the constructor.
bool MainWindow::watchPageShown() const { return pages_->currentIndex() == 1; }

jobs::RowSet MainWindow::selectedRows(QTreeView* view) const {
    jobs::RowSet rows;
    // selectedRows() gives one index per fully selected row, in the order the selection holds
    // them, which need not be row order.
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows.push_back(static_cast<size_t>(index.row()));
    return jobs::OrderedRows(std::move(rows));
}

void MainWindow::selectRow(QTreeView* view, std::size_t row) {
    QModelIndex index = view->model()->index(static_cast<int>(row), 0);
    // The row becomes the current row and the only selection, and is then scrolled into view.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

void MainWindow::showStatus() {
    const auto& status = parts_.env.status;
    // Never 0..0: Qt shows that as endless busy stripes.
    const int maximum = std::max(status.progressMax, 1);
    progress_->setRange(0, maximum);
    // Example: progress 150 with a maximum of 100 shows 100, and a negative progress shows 0.
    progress_->setValue(std::clamp(status.progress, 0, maximum));
    // A stop answered No is taken back before the next file's status.
    if (batchLook_) batchLook_->showStopPending(parts_.batch.stopRequested);
    manualStatus_[0]->setText(QString::fromStdString(parts_.manualList.statusText()));
    manualStatus_[1]->setText(QString::fromStdString(status.manualPanel));
    watchStatus_[1]->setText(QString::fromStdString(status.watchPanel));
}

// --- Manual list commands ---

void MainWindow::addManualRow(const std::string& path, const jobs::FolderOptions& folder,
                              const jobs::DestinationChoice& destination) {
    // AddManualRow returns an optional row, and only a row that was actually added gets selected.
    if (auto row = parts_.manualList.AddManualRow(true, path, folder, destination)) selectRow(manualView_, *row);
}

void MainWindow::addFiles() {
    if (parts_.batch.running()) return;
    // Nothing is added when the chooser returns no files or the destination dialog is cancelled.
    // The filter is stored before the dialog, so a cancel still keeps it. Every chosen file shares
    // the single destination.
    std::string filter = rememberedFilter(parts_.settings, AddFilesFilterKey, PresentationPatterns);
    std::vector<std::string> files = parts_.files.chooseFiles(addFilesFilters(), filter);
    if (files.empty()) return;
    rememberFilter(parts_.settings, AddFilesFilterKey, filter, parts_.env.prompt);
    if (!destinationDialog_->ask()) return;
    const jobs::DestinationChoice destination = destinationDialog_->choice();
    for (const auto& file : files) addManualRow(file, {}, destination);
}

void MainWindow::addFolders() {
    if (parts_.batch.running()) return;
    if (!selectFolderDialog_->ask()) return;
    const auto values = selectFolderDialog_->values();
    // The filter is stored under the source key, which fillDialogLists also reads, so the folder
    // and watch dialogs offer it next time.
    rememberFilter(parts_.settings, SourceFilterKey, values.fileFilter, parts_.env.prompt);
    jobs::FolderOptions folder = jobs::AddFoldersOptions(values.fileFilter, values.excludeWords);
    folder.includeSubFolders = values.includeSubFolders;
    addManualRow(values.sourcePath, folder, values.destination);
}

void MainWindow::dropPaths(const std::vector<std::string>& paths) {
    // Drops wait while a batch runs, as the list is being converted.
    if (parts_.batch.running()) return;
    // Each dialog is asked at most once per drop: the first folder opens the folder dialog and the
    // first file the destination dialog, and later paths reuse those answers. Cancelling stops the
    // drop at that path, and rows already added stay.
    bool folderAsked = false, fileAsked = false;
    for (const auto& path : paths) {
        struct stat info {};
        // A path that stat cannot read is handled as a file.
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            if (!folderAsked) {
                if (!selectFolderDialog_->ask(path)) break;
                folderAsked = true;
            }
            // A dropped folder keeps the filter as typed: only ";" and line breaks separate its masks.
            const auto values = selectFolderDialog_->values();
            addManualRow(path, {values.includeSubFolders, discovery::SplitFilter(values.fileFilter), values.excludeWords},
                         values.destination);
        } else {
            if (!fileAsked) {
                if (!destinationDialog_->ask()) break;
                fileAsked = true;
            }
            addManualRow(path, {}, destinationDialog_->choice());
        }
    }
    // Focus goes back to the list after a drop, including one that was cancelled.
    manualView_->setFocus();
}

void MainWindow::convert() {
    // While a batch runs the command is "Stop": asked before the next file.
    if (parts_.batch.running()) {
        // The flag is only raised here; the batch acts on it before its next file.
        parts_.batch.stopRequested = true;
        if (batchLook_) batchLook_->showStopPending(true);
        return;
    }
    {
        // The arrow stays beside the hourglass: the menus, Stop and Help still take clicks.
        BusyCursor busy(Qt::BusyCursor);
        // look lives only inside this block. batchLook_ points at it so showStatus can mark a
        // pending stop, and the pointer is cleared both in the end callback and after the run
        // returns.
        BatchLook look(*this);
        batchLook_ = &look;
        // Held in an optional so the end callback can remove the watcher with reset() before the
        // block ends.
        std::optional<StopWatcher::Installed> watching(std::in_place, *stopWatcher_);
        jobs::RunConvertCommand(
            parts_.batch, parts_.env,
            [&] {
                watching.reset();
                batchLook_ = nullptr;
                look.end();
            },
            &parts_.opener);
        batchLook_ = nullptr;
    }
    // Runs after the block, once the busy cursor has been put back and the batch look has ended.
    showStatus();
    showRowPictures();
}

void MainWindow::showRowPictures() {
    QModelIndex current = manualView_->selectionModel()->currentIndex();
    preview_->showFolder(current.isValid() ? rowPicturesFolder(static_cast<std::size_t>(current.row())) : std::string());
}

std::string MainWindow::rowPicturesFolder(std::size_t row) const {
    // Returns empty for a row that no longer exists, for example when the current index is stale.
    const auto& rows = parts_.manualList.rows();
    if (row >= rows.size()) return {};
    const auto& formats = parts_.env.formats.rows();
    const int format = parts_.env.options.formatIndex;
    // Only the folder matters, and it is the destination without its extension, whichever.
    const std::string extension = format >= 0 && static_cast<std::size_t>(format) < formats.size()
                                      ? formats[static_cast<std::size_t>(format)].extension
                                      : std::string(".jpg");
    return jobs::RowPicturesFolder(parts_.env.pictures, rows[row], extension, parts_.env.destinationContext());
}

std::string MainWindow::rowPicturesNote(std::size_t row) const {
    const auto& rows = parts_.manualList.rows();
    if (row >= rows.size()) return {};
    // A folder row names the newest pictures under its path, or else the folder where its pictures
    // are planned. An empty result adds no line to the tooltip.
    if (rows[row].isFolder) {
        if (std::string newest = parts_.env.pictures.newestUnder(rows[row].path); !newest.empty())
            return common::fillText(common::Tr("Pictures of its last presentation: %s"), {newest});
        const std::string planned = jobs::PlannedPicturesFolder(rows[row], ".jpg", parts_.env.destinationContext());
        return planned.empty() ? std::string()
                               : common::fillText(common::Tr("Pictures: a folder named after each presentation, under %s"),
                                                  {planned});
    }
    const std::string folder = rowPicturesFolder(row);
    return folder.empty() ? std::string() : common::fillText(common::Tr("Pictures: %s"), {folder});
}

void MainWindow::checkRows(bool checked) {
    BusyCursor busy;
    // On the watch page the ticks go to the watches; on the manual page the status is refreshed
    // afterwards because the counts change.
    if (watchPageShown()) {
        parts_.watches.CheckWatches(selectedRows(watchView_), checked);
        return;
    }
    auto rows = selectedRows(manualView_);
    checked ? parts_.manualList.Check(rows) : parts_.manualList.Uncheck(rows);
    showStatus();
}

void MainWindow::deleteRows() {
    if (watchPageShown()) {
        // Watches are deleted only after a Yes to the prompt; manual rows are deleted without
        // asking.
        const jobs::RowSet rows = selectedRows(watchView_);
        // A watch lives only in watcher.ini: once deleted it is gone.
        if (rows.empty() || !parts_.env.prompt.askYesNo(
                                ProgramName,
                                common::fillText(common::Tr("Delete the %d selected watches?"), {std::to_string(rows.size())}),
                                false))
            return;
        BusyCursor busy;
        parts_.watches.DeleteWatches(rows);
        return;
    }
    // The rows a running batch converts stay until it ends.
    if (parts_.batch.running()) return;
    BusyCursor busy;
    parts_.manualList.Delete(selectedRows(manualView_));
    showStatus();
}

void MainWindow::selectAll() {
    BusyCursor busy;
    (watchPageShown() ? watchView_ : manualView_)->selectAll();
}

void MainWindow::invertSelection() {
    BusyCursor busy;
    QTreeView* view = watchPageShown() ? watchView_ : manualView_;
    QAbstractItemModel* model = view->model();
    if (model->rowCount() == 0) return;
    // Toggling one range that covers every cell flips each row: selected rows drop out and all
    // others are added. The empty check comes first because index(0, 0) would be invalid.
    QItemSelection all(model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
    view->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void MainWindow::sortManual(int column) {
    if (parts_.batch.running()) return;
    // The selection is recorded before Sort reorders the rows, and restore moves it using the
    // order Sort returns.
    SelectionAcrossSort selection(manualView_);
    selection.restore(parts_.manualList.Sort(column));
}

void MainWindow::editManualRow(const QModelIndex& index) {
    if (parts_.batch.running() || !index.isValid()) return;
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= parts_.manualList.rows().size()) return;
    // The dialog keeps what Add Files last chose unless this row's destination is changed.
    const jobs::DestinationChoice before = destinationDialog_->choice();
    destinationDialog_->setChoice(parts_.manualList.rows()[row].destination);
    // A cancel puts back the choice the dialog held before, so this row's destination does not
    // leak into the next Add Files.
    if (!destinationDialog_->ask()) {
        destinationDialog_->setChoice(before);
        return;
    }
    // Reached only on OK; the list is given the new destination for that one row.
    parts_.manualList.setDestination(row, destinationDialog_->choice());
}

// --- Watch commands ---

void MainWindow::addWatch() {
    if (!watchDialog_->ask(N_("Add Watch"))) return;
    rememberFilter(parts_.settings, SourceFilterKey, watchDialog_->values().fileFilter, parts_.env.prompt);
    // The filter is stored even when it was only edited in the dialog; the new watch's row is then
    // selected.
    std::size_t row = parts_.watches.AddWatch(watchDialog_->values());
    selectRow(watchView_, row);
}

void MainWindow::editWatch() {
    // The row with the focus mark: the view's current row.
    QModelIndex current = watchView_->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    auto row = static_cast<std::size_t>(current.row());
    // BeginEditWatch can refuse the row, and in that case the dialog is not opened.
    if (!parts_.watches.BeginEditWatch(row)) return;
    watchDialog_->fillFrom(parts_.watches.list()[row]);
    if (!watchDialog_->ask(N_("Edit Watch"))) return;
    parts_.watches.EndEditWatch(row, watchDialog_->values());
}

void MainWindow::startWatch() {
    // The warning is only shown; StartWatch is called either way.
    if (!parts_.watches.startsAllowed)
        parts_.env.prompt.showMessage(ProgramName, common::Tr(watch::WatchesTakenText), MessageIcon::Warning);
    parts_.watches.StartWatch();
}

// Stops the watches on the selected rows of the watch view, whichever page is showing.
void MainWindow::stopWatch() { parts_.watches.StopWatch(selectedRows(watchView_)); }

// --- Logs and help ---

void MainWindow::clearLogs() { memos_->clearShown(); }

void MainWindow::viewResultLog() {
    std::string path = parts_.env.log.DayLogPath();
    struct stat info {};
    // The day's log is opened only if the file exists; otherwise nothing happens.
    if (stat(path.c_str(), &info) == 0) parts_.opener.open(path);
}

void MainWindow::reportErrors() { errorReporter_->SendErrorReport(windowTitle().toStdString()); }

void MainWindow::toggleFlag(QAction* item, int flag) {
    // Turning source deletion on needs confirmation, and a refusal unticks the item without
    // touching settings. If saving fails, the error is shown and the check mark stays as clicked.
    if (flag == static_cast<int>(shell::Flag::DeleteSourceAfterConversion) && item->isChecked() &&
        !deletionNote_->confirmTurningOn(parts_.env.prompt)) {
        item->setChecked(false);
        return;
    }
    try {
        parts_.settings.applyFlag(static_cast<shell::Flag>(flag), item->isChecked());
    } catch (const std::exception& e) {
        parts_.env.prompt.showMessage(common::Tr("Error"), e.what(), MessageIcon::Error);
    }
}

// --- Interface language ---

void MainWindow::buildLanguageMenu(const std::string& localeFolder) {
    localeFolder_ = localeFolder;
    // Deleting a QAction removes it from its group and its menu, so the menu is rebuilt from
    // scratch.
    for (QAction* item : languageGroup_->actions()) delete item;
    languageItems_ = shell::LanguageMenuItems(localeFolder, common::CurrentLanguage());
    for (const auto& language : languageItems_) {
        const std::string code = language.code;
        QAction* item = languageMenu_->addAction(QString());
        // English is named by its msgid; the others by the table's English name.
        setTr(item, "text", code == shell::EnglishCode ? N_("English") : shell::LanguageName(code).data());
        item->setObjectName(QString::fromStdString("Language_" + code));
        item->setStatusTip(QString::fromStdString(code));
        item->setCheckable(true);
        item->setChecked(language.checked);
        languageGroup_->addAction(item);
        connect(item, &QAction::triggered, this, [this, code] { chooseLanguage(code); });
    }
    // The whole menu is hidden when LanguageMenuShown returns false for the items found.
    languageMenu_->menuAction()->setVisible(shell::LanguageMenuShown(languageItems_));
}

// Only writes the choice through settings; the window is retranslated by switchLanguage, not here.
void MainWindow::chooseLanguage(const std::string& code) {
    try {
        parts_.settings.setLanguage(code);
    } catch (const std::exception& e) {
        parts_.env.prompt.showMessage(common::Tr("Error"), e.what(), MessageIcon::Error);
    }
}

void MainWindow::switchLanguage(const std::string& code) {
    if (code.empty()) return;
    // The check marks are copied by position, which works because the actions were added in the
    // order of languageItems_.
    if (shell::CheckLanguageItem(languageItems_, code)) {
        const QList<QAction*> items = languageGroup_->actions();
        for (qsizetype i = 0; i < items.size() && i < static_cast<qsizetype>(languageItems_.size()); ++i)
            items[i]->setChecked(languageItems_[static_cast<size_t>(i)].checked);
    }
    // The title, made of ProgramName and VersionText, is kept across the retranslation and set
    // again afterwards.
    const QString caption = windowTitle();
    shell::UseInterfaceLanguage(code, localeFolder_);
    retranslate();
    setWindowTitle(caption);
}

void MainWindow::retranslate() {
    RetranslateTree(this);
    manualModel_->retranslate();
    watchModel_->retranslate();
    // The columns are widened after the models have announced their new captions, so the size
    // hints reflect the new language.
    widenToCaptions(manualView_);
    widenToCaptions(watchView_);
    showStatus();
}

}  // namespace pictavo::gui
