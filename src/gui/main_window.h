#pragma once

#include "gui/dialog_hosts.h"
#include "jobs/batch_runner.h"
#include "jobs/job_environment.h"
#include "jobs/manual_list.h"
#include "jobs/row_set.h"
#include "shell/language.h"
#include "watch/watch_runtime.h"

#include <QMainWindow>
#include <QMenu>

#include <map>
#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QTreeView;

namespace pictavo::shell {
class ErrorReporter;
class Settings;
}

namespace pictavo::gui {

class BatchLook;
class DestinationDialog;
class HelpCommands;
class ImageOptionsPanel;
class LogMemos;
class ListTableModel;
class PicturePreview;
class SourceDeletionNote;
class SelectFolderDialog;
class StopWatcher;
class WatchDialog;

/// What the main window works on; the desktop program owns all of it.
struct MainWindowParts {
    jobs::JobEnvironment& env;
    shell::Settings& settings;
    jobs::ManualList& manualList;
    jobs::BatchRunner& batch;
    /// The watch list and its commands: the window reaches the watches through it alone.
    watch::WatchRuntime& watches;
    FileChooser& files;
    FolderBrowser& folders;
    DesktopOpener& opener;
    /// Where help.htm and License.txt lie, with its trailing "/".
    std::string resourceFolder;
};

/// The program's window: the "Manual Conversion" and "Folder Watcher" pages, the menus and the
/// option controls. Commands act through the models; the window only shows and forwards.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowParts parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Fills the format list from the format table and selects its first entry.
    void showFormats();
    /// Shows the live option state after the settings were loaded: image panel, check marks, format.
    void showOptions();
    /// The page the settings ask for: the watcher page when the watch list holds a watch.
    void showStartPage();
    /// Puts the window in the middle of the screen it is on.
    void centreOnScreen();
    /// The dialogs' lists the main window fills each time it is shown.
    void fillDialogLists();
    /// With a tray icon, a minimised window hides behind it.
    void setHideWhenMinimized(bool hide) { hideWhenMinimized_ = hide; }
    /// The tray's Restore: shown, no longer minimised, in front.
    void restoreFromTray();

    LogMemos& logMemos() { return *memos_; }
    /// The action with that object name ("AddFiles1", "Check1", ...); null when there is none.
    QAction* action(const QString& name) const;
    QTabWidget* pages() const { return pages_; }
    QTreeView* manualView() const { return manualView_; }
    QTreeView* watchView() const { return watchView_; }
    QComboBox* formatBox() const { return formatBox_; }
    QWidget* formatPanel() const { return formatPanel_; }
    ImageOptionsPanel* imagePanel() const { return imagePanel_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* manualStatus(int panel) const { return manualStatus_[panel]; }
    PicturePreview* picturePreview() const { return preview_; }
    SourceDeletionNote* deletionNote() const { return deletionNote_; }
    DestinationDialog& destinationDialog() { return *destinationDialog_; }
    SelectFolderDialog& selectFolderDialog() { return *selectFolderDialog_; }
    WatchDialog& watchDialog() { return *watchDialog_; }

    // The commands, as the menus and tool bars call them.
    void addFiles();
    void addFolders();
    /// Adds dropped paths: each dialog asked at most once per drop.
    void dropPaths(const std::vector<std::string>& paths);
    void convert();
    void checkRows(bool checked);
    void deleteRows();
    void selectAll();
    void invertSelection();
    void sortManual(int column);
    /// A double click on a manual row: its destination dialog, filled with the row's destination.
    void editManualRow(const QModelIndex& index);
    void addWatch();
    void editWatch();
    void startWatch();
    void stopWatch();
    void clearLogs();
    void viewResultLog();
    void reportErrors();
    void toggleFlag(QAction* item, int flag);

    /// BuildLanguageMenu: "English", then one item per catalog folder of localeFolder that names a
    /// language; shown only with more than one item.
    void buildLanguageMenu(const std::string& localeFolder);
    /// A language item was chosen: stored, which switches the language (switchLanguage).
    void chooseLanguage(const std::string& code);
    /// SwitchLanguage's part in the window: the check mark, the catalog, every text again, the
    /// caption kept as it was.
    void switchLanguage(const std::string& code);
    /// Every text of the window, its lists and its status bars again in the current language.
    void retranslate();
    QMenu* languageMenu() const { return languageMenu_; }

signals:
    /// The window is closing, which ends the program; it never refuses and never hides into the tray.
    void closing();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildManualPage();
    QWidget* buildWatchPage();
    QWidget* buildLogGroup(QPlainTextEdit*& memo, const char* memoName);
    struct ToolButtonText {
        const char* action;
        const char* caption;
        const char* hint;
    };
    QToolBar* buildToolBar(const char* name, const std::vector<ToolButtonText>& buttons);
    void buildMenus();
    /// Option > Parallel conversions: one per core, or 1 to 4.
    void buildParallelMenu(QMenu* option);
    QAction* makeAction(const char* name, const char* caption, const QKeySequence& shortcut, void (MainWindow::*command)());
    void showStatus();
    bool watchPageShown() const;
    jobs::RowSet selectedRows(QTreeView* view) const;
    void selectRow(QTreeView* view, std::size_t row);
    /// Adds a checked row and makes it the only selected one.
    void addManualRow(const std::string& path, const jobs::FolderOptions& folder,
                      const jobs::DestinationChoice& destination);
    /// The current manual row's pictures in the preview strip, and the line naming them in a tooltip.
    void showRowPictures();
    std::string rowPicturesNote(std::size_t row) const;
    std::string rowPicturesFolder(std::size_t row) const;

    MainWindowParts parts_;
    bool hideWhenMinimized_ = false;
    std::unique_ptr<HelpCommands> help_;
    std::unique_ptr<shell::ErrorReporter> errorReporter_;
    std::unique_ptr<LogMemos> memos_;
    std::unique_ptr<StopWatcher> stopWatcher_;
    /// The look of the batch under way; null between batches.
    BatchLook* batchLook_ = nullptr;
    ListTableModel* manualModel_ = nullptr;
    ListTableModel* watchModel_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QTreeView* manualView_ = nullptr;
    QTreeView* watchView_ = nullptr;
    QComboBox* formatBox_ = nullptr;
    QWidget* formatPanel_ = nullptr;
    ImageOptionsPanel* imagePanel_ = nullptr;
    QPlainTextEdit* manualMemo_ = nullptr;
    QPlainTextEdit* watchMemo_ = nullptr;
    QProgressBar* progress_ = nullptr;
    PicturePreview* preview_ = nullptr;
    SourceDeletionNote* deletionNote_ = nullptr;
    QLabel* manualStatus_[2] = {};
    QLabel* watchStatus_[2] = {};
    std::map<QString, QAction*> actions_;
    QMenu* languageMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    std::vector<shell::LanguageItem> languageItems_;
    std::string localeFolder_;
    std::unique_ptr<DestinationDialog> destinationDialog_;
    std::unique_ptr<SelectFolderDialog> selectFolderDialog_;
    std::unique_ptr<WatchDialog> watchDialog_;
};

}  // namespace pictavo::gui
